/*
 * Recognizes generated ids and timestamps by their shape alone, with small matchers in place of
 * regular expressions. An id must fill the whole text, while timestamps are looked for at every
 * digit of a text and cut out. Values are not checked for range, so "9999-99-99 99:99:99" counts
 * as a timestamp.
 */
#include "cloud/generated_texts.h"

#include <array>

namespace halvion {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether `text` from `pos` follows `pattern`: 'd' a digit, 'h' a hex digit, any other
// character itself.
bool matches_at(std::string_view text, std::size_t pos, std::string_view pattern) {
  // `pos` may not be past the end of the text, or the unsigned subtraction wraps to a huge length
  // and the loop reads out of bounds.
  if (text.size() - pos < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[pos + i];
    const bool ok = pattern[i] == 'd' ? is_digit(c) : pattern[i] == 'h' ? is_hex(c) : c == pattern[i];
    if (!ok) return false;
  }
  return true;
}

bool all_digits(std::string_view text) {
  // An empty part is no number, which is what refuses "17-" and "-3" as ids.
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// "{digits}" or "{digits}-{digits}": a clock reading with its uniqueness suffix or an
// import's position.
bool is_number_with_suffix(std::string_view text) {
  // Split at the first hyphen, so "1-2-3" fails: its second part "2-3" is not all digits.
  const std::size_t hyphen = text.find('-');
  if (hyphen == std::string_view::npos) return all_digits(text);
  return all_digits(text.substr(0, hyphen)) && all_digits(text.substr(hyphen + 1));
}

constexpr std::string_view kUuid = "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh";

// A UUID with an optional "-{digits}" after it.
bool is_uuid_with_suffix(std::string_view text) {
  if (!matches_at(text, 0, kUuid)) return false;
  const std::string_view rest = text.substr(kUuid.size());
  return rest.empty() || (rest.front() == '-' && all_digits(rest.substr(1)));
}

// The length of the timestamp that starts at `pos`, or 0.
std::size_t timestamp_length_at(std::string_view text, std::size_t pos) {
  // A date alone is no timestamp. The length test also guards the read of the separator and keeps
  // `pos + 11` within what matches_at allows.
  if (!matches_at(text, pos, "dddd-dd-dd") || pos + 10 >= text.size()) return 0;
  if (text[pos + 10] != 'T' && text[pos + 10] != ' ') return 0;
  if (!matches_at(text, pos + 11, "dd:dd:dd")) return 0;
  std::size_t end = pos + 19;
  if (end < text.size() && text[end] == '.') {
    std::size_t digits = end + 1;
    while (digits < text.size() && is_digit(text[digits])) ++digits;
    // A point without digits after it stays outside: "2026-05-01T10:00:00." gives 19, while
    // "2026-05-01T10:00:00.000Z" gives 19 + 4 + 1 = 24.
    if (digits > end + 1) end = digits;
  }
  if (end < text.size() && text[end] == 'Z') ++end;
  return end - pos;
}

}  // namespace

bool has_generated_id_shape(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kImportPrefixes = {
      "history-import-", "wst-import-", "tl-import-", "ev-import-"};
  for (std::string_view prefix : kImportPrefixes) {
    // Import ids are tested before the plain prefixes: "history-import-17-3" also starts with
    // "history-", and its rest "import-17-3" would fail there as a UUID.
    if (text.starts_with(prefix)) return is_number_with_suffix(text.substr(prefix.size()));
  }
  if (text.starts_with("history-")) return is_uuid_with_suffix(text.substr(8));
  if (text.starts_with("wst-")) return is_uuid_with_suffix(text.substr(4));
  if (text.starts_with("tl-") || text.starts_with("ev-")) {
    return is_number_with_suffix(text.substr(3));
  }
  return false;
}

std::string without_timestamps(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = is_digit(text[pos]) ? timestamp_length_at(text, pos) : 0;
    if (length == 0) {
      kept.push_back(text[pos++]);
      continue;
    }
    // The byte keeps the text before and after the timestamp apart, so that the two ends cannot
    // join into a secret that was never there.
    kept.push_back('\0');
    pos += length;
  }
  return kept;
}

}  // namespace halvion
