#include "cloud/device_secret_markers.h"

#include <array>
#include <cstddef>

#include "cloud/abbreviated_device_commands.h"

namespace halvion {
namespace {

constexpr std::array<std::string_view, 5> kKeyWords = {
    "key-string", "shared-key", "authentication-key", "message-digest-key", "server-key"};
// A line that names one of these takes the key as any value after "key".
constexpr std::array<std::string_view, 3> kKeyContexts = {"tacacs-server", "radius-server",
                                                          "isakmp"};
// A line that names one of these (HSRP, VRRP, GLBP) takes its plain-text authentication string
// as the value after "authentication".
// NHRP's network-wide password ("ip nhrp authentication X") takes the same form.
constexpr std::array<std::string_view, 4> kGroupContexts = {"standby", "vrrp", "glbp", "nhrp"};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The characters of a configuration word ("key" in "key-string" or "pubkey" is none).
bool is_word_char(char c) {
  c = fold(c);
  return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-';
}

// One line, without its end: its rules never look past it.
class Line {
 public:
  explicit Line(std::string_view text) : text_(text) {}

  // Whether `word` (lower case) starts at `pos`, A-Z folded.
  bool word_at(std::size_t pos, std::string_view word) const {
    if (text_.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (fold(text_[pos + i]) != word[i]) return false;
    }
    return true;
  }

  std::size_t after_blanks(std::size_t pos) const {
    while (pos < text_.size() && is_blank(text_[pos])) ++pos;
    return pos;
  }

  // Where the value after the blanks at `pos` starts, or npos when none follows (no blank,
  // nothing after the blanks, or a filter).
  std::size_t value_after(std::size_t pos) const {
    const std::size_t value = after_blanks(pos);
    if (value == pos || value == text_.size() || text_[value] == '|') return npos;
    return value;
  }

  // The end of the run of characters from `pos` that are neither blanks nor one of `stops`.
  std::size_t token_end(std::size_t pos, std::string_view stops = {}) const {
    while (pos < text_.size() && !is_blank(text_[pos]) &&
           stops.find(text_[pos]) == std::string_view::npos) {
      ++pos;
    }
    return pos;
  }

  bool holds_secret() const;

  static constexpr std::size_t npos = std::string_view::npos;

 private:
  bool snmp_community_at(std::size_t pos) const;
  bool junos_community_at(std::size_t pos) const;
  bool authentication_text_at(std::size_t pos, bool in_group_context) const;
  bool key_value_at(std::size_t pos, bool starts_line, bool in_key_context) const;

  std::string_view text_;
};

// "snmp community X", "snmp-server community X", "snmp-server host H ..." (its community),
// "snmp-server user U ..." (its SNMPv3 auth and priv pass phrases).
bool Line::snmp_community_at(std::size_t pos) const {
  std::size_t at = pos + 4;  // after "snmp"
  const bool server = word_at(at, "-server");
  if (server) at += 7;
  const std::size_t word = after_blanks(at);
  if (word == at) return false;
  if (word_at(word, "community")) return value_after(word + 9) != npos;
  if (!server) return false;
  if (word_at(word, "host")) return value_after(word + 4) != npos;
  return word_at(word, "user") && value_after(word + 4) != npos;
}

// "community X {" or "community X;" starting the line, as Junos shows its SNMP communities
// (with and without settings); a policy's "community X members ...;" is no secret.
bool Line::junos_community_at(std::size_t pos) const {
  const std::size_t value = value_after(pos + 9);
  if (value == npos) return false;
  const std::size_t end = token_end(value, "|{;");
  if (end == value) return false;
  const std::size_t after = after_blanks(end);
  return after < text_.size() && (text_[after] == '{' || text_[after] == ';');
}

// The word "authentication" at `pos`: "authentication text X" (and "Authentication text,
// string ..." as HSRP and VRRP show it) anywhere, and any value but "md5" or "text" on a line
// of a first-hop group ("standby 1 authentication X"). OSPF's "authentication message-digest"
// and a key chain's name after "md5" are no secrets.
bool Line::authentication_text_at(std::size_t pos, bool in_group_context) const {
  if (pos > 0 && is_word_char(text_[pos - 1])) return false;
  const std::size_t value = value_after(pos + 14);
  if (value == npos) return false;
  const std::size_t end = token_end(value, ",");
  if (end - value == 4 && word_at(value, "text")) {
    return end < text_.size() && (text_[end] == ',' || value_after(end) != npos);
  }
  return in_group_context && !(end - value == 3 && word_at(value, "md5"));
}

// The word "key" at `pos`, with what follows it.
bool Line::key_value_at(std::size_t pos, bool starts_line, bool in_key_context) const {
  if ((pos > 0 && is_word_char(text_[pos - 1])) || pos + 3 == text_.size() ||
      !is_blank(text_[pos + 3])) {
    return false;
  }
  const std::size_t value = value_after(pos + 3);
  if (value == npos) return false;
  if (text_[value] == '"') return true;
  const std::size_t end = token_end(value);
  if (end - value == 1 && is_digit(text_[value]) && value_after(end) != npos) return true;
  if (in_key_context) return true;
  if (!starts_line) return false;
  // A key chain names its keys by number ("key 1") and is itself named by "key chain".
  if (end - value == 5 && word_at(value, "chain")) return false;
  bool number = true;
  for (std::size_t i = value; i < end; ++i) number = number && is_digit(text_[i]);
  return !(number && after_blanks(end) == text_.size());
}

bool Line::holds_secret() const {
  bool starts_line = true;  // nothing but blanks before `pos`
  bool in_key_context = false;
  bool in_group_context = false;
  for (std::size_t pos = 0; pos < text_.size(); ++pos) {
    const char c = fold(text_[pos]);
    if (is_blank(c)) continue;
    for (std::string_view word : kKeyWords) {
      if (word.front() == c && word_at(pos, word)) return true;
    }
    if (c == 'k' && word_at(pos, "key") && key_value_at(pos, starts_line, in_key_context)) {
      return true;
    }
    if (c == 's' && word_at(pos, "snmp") && snmp_community_at(pos)) return true;
    // A wireless SSID's pre-shared key: "wpa-psk ascii 0 X" (a filter that names it holds none).
    if (c == 'w' && word_at(pos, "wpa-psk") && value_after(pos + 7) != npos) return true;
    if (c == 'c' && starts_line && word_at(pos, "community") && junos_community_at(pos)) {
      return true;
    }
    if (c == 'a' && word_at(pos, "authentication") &&
        authentication_text_at(pos, in_group_context)) {
      return true;
    }
    for (std::string_view context : kKeyContexts) {
      if (context.front() == c && word_at(pos, context)) in_key_context = true;
    }
    for (std::string_view context : kGroupContexts) {
      if (context.front() == c && word_at(pos, context)) in_group_context = true;
    }
    starts_line = false;
  }
  return false;
}

}  // namespace

bool holds_device_secret(std::string_view text) {
  // Every rule of the full forms needs one of these words; the short forms are looked for
  // in every line.
  const Line whole(text);
  bool keyed = false;
  for (std::size_t pos = 0; pos < text.size() && !keyed; ++pos) {
    for (std::string_view word : {"key", "snmp", "community", "authentication", "wpa-psk"}) {
      keyed = keyed || whole.word_at(pos, word);
    }
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(start, stop - start);
    if ((keyed && Line(line).holds_secret()) || sets_device_secret_abbreviated(line)) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace halvion
