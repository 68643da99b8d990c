#include "cloud/sensitive_text_redaction.h"

#include "cloud/device_secret_markers.h"

namespace halvion {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether `marker` (lower case) starts at `pos`, A-Z folded.
bool marker_at(std::string_view text, std::size_t pos, std::string_view marker) {
  if (text.size() - pos < marker.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    if (ascii_lower(text[pos + i]) != marker[i]) return false;
  }
  return true;
}

}  // namespace

// The markers "password", "passwd", "secret", "token", "apikey", "api-key", "private-key" and
// "credential". Any hit replaces the whole text, so which marker is found first does not
// matter: one pass looks, at each character, only at the markers it can begin (a trace holds
// megabytes of output, and eight searches of a folded copy cost several times more). The
// devices' secrets follow rules of their own lines; the same pass tells whether the text holds
// one of the words those rules need, and most texts are not looked at again.
bool holds_sensitive_marker(std::string_view text) {
  bool device_words = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    switch (ascii_lower(text[pos])) {
      case 'p':
        if (marker_at(text, pos, "password") || marker_at(text, pos, "passwd") ||
            marker_at(text, pos, "private-key")) {
          return true;
        }
        break;
      case 's':
        if (marker_at(text, pos, "secret")) return true;
        device_words = device_words || marker_at(text, pos, "snmp");
        break;
      case 't':
        if (marker_at(text, pos, "token")) return true;
        break;
      case 'a':
        if (marker_at(text, pos, "apikey") || marker_at(text, pos, "api-key")) return true;
        device_words = device_words || marker_at(text, pos, "authentication");
        break;
      case 'c':
        if (marker_at(text, pos, "credential")) return true;
        device_words = device_words || marker_at(text, pos, "community");
        break;
      case 'k':
        device_words = device_words || marker_at(text, pos, "key");
        break;
      case 'w':
        device_words = device_words || marker_at(text, pos, "wpa-psk");
        break;
      default:
        break;
    }
  }
  return device_words && holds_device_secret(text);
}

std::string redact_sensitive_text(std::string_view text) {
  if (holds_sensitive_marker(text)) return kRedactedSensitiveText;
  return std::string(text);
}

JsonValue redact_json_value(JsonValue value) {
  SensitiveTextRedactor().redact_tree(value);
  return value;
}

SensitiveTextRedactor::SensitiveTextRedactor(const std::vector<std::string>& typed_secrets)
    : typed_secrets_(typed_secrets) {}

bool SensitiveTextRedactor::is_sensitive(std::string_view text) const {
  return holds_sensitive_marker(text) || typed_secrets_.found_in(text);
}

std::string_view SensitiveTextRedactor::published(std::string_view text) const {
  return is_sensitive(text) ? std::string_view(kRedactedSensitiveText) : text;
}

void SensitiveTextRedactor::redact(std::string& text) const {
  if (is_sensitive(text)) text = kRedactedSensitiveText;
}

void SensitiveTextRedactor::redact_tree(JsonValue& value) const {
  for_each_text(value, [this](std::string& text) { redact(text); });
}

std::string SensitiveTextRedactor::redact_lines(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(start, stop - start);
    // A "\r" before the "\n" belongs to the line end and stays.
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return) line.remove_suffix(1);
    out.append(is_sensitive(line) ? std::string_view(kRedactedSensitiveText) : line);
    if (carriage_return) out.push_back('\r');
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

}  // namespace halvion
