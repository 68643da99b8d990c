#include "cloud/sensitive_text_redaction.h"

#include <utility>

#include "cloud/device_secret_markers.h"
#include "cloud/generated_texts.h"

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
// devices' secrets follow rules of their own lines (device_secret_markers.h).
bool holds_sensitive_marker(std::string_view text) {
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
        break;
      case 't':
        if (marker_at(text, pos, "token")) return true;
        break;
      case 'a':
        if (marker_at(text, pos, "apikey") || marker_at(text, pos, "api-key")) return true;
        break;
      case 'c':
        if (marker_at(text, pos, "credential")) return true;
        break;
      default:
        break;
    }
  }
  return holds_device_secret(text);
}

std::string redact_sensitive_text(std::string_view text) {
  if (holds_sensitive_marker(text)) return kRedactedSensitiveText;
  return std::string(text);
}

JsonValue redact_json_value(JsonValue value) {
  return redact_json_value(std::move(value), SensitiveTextRedactor());
}

JsonValue redact_json_value(JsonValue value, const SensitiveTextRedactor& redactor) {
  for_each_text(value, [&redactor](std::string& text) { redactor.redact(text); });
  return value;
}

SensitiveTextRedactor::SensitiveTextRedactor(const std::vector<std::string>& typed_secrets,
                                             std::vector<std::string> own_ids)
    : typed_secrets_(typed_secrets),
      own_ids_(std::make_move_iterator(own_ids.begin()), std::make_move_iterator(own_ids.end())) {}

// The common case, no typed secret in the text, costs the one pass; only a text that holds one
// is looked at again.
bool SensitiveTextRedactor::holds_typed_secret(std::string_view text) const {
  if (!typed_secrets_.found_in(text)) return false;
  if (own_ids_.contains(text) || has_generated_id_shape(text)) return false;
  const std::string outside_timestamps = without_timestamps(text);
  return outside_timestamps.size() == text.size() || typed_secrets_.found_in(outside_timestamps);
}

bool SensitiveTextRedactor::is_sensitive(std::string_view text) const {
  return holds_sensitive_marker(text) || holds_typed_secret(text);
}

std::string_view SensitiveTextRedactor::published(std::string_view text) const {
  return is_sensitive(text) ? std::string_view(kRedactedSensitiveText) : text;
}

void SensitiveTextRedactor::redact(std::string& text) const {
  if (is_sensitive(text)) text = kRedactedSensitiveText;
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
