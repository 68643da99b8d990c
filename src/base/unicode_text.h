// Unicode-aware text helpers over UTF-8: the white space that trimming removes and the
// lower-case mapping that names and headers are compared under. Input is expected to be
// UTF-8; a byte that does not start a valid sequence is treated as an ordinary character
// and kept as it is, so nothing is lost on bad input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvion {

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t code = 0;   // the code point, or the lone byte's value when `valid` is false
  std::size_t length = 1;  // bytes taken (1 for an invalid byte)
  bool valid = true;
};

// Decodes the character that starts at `pos` (which must be inside `text`).
Utf8Char decode_utf8_char(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of `code`.
void append_utf8(std::string& out, char32_t code);

// True for the characters of Unicode's White_Space property (tab to carriage return, space,
// next line, no-break space, the spaces U+2000 to U+200A, the line and paragraph separators,
// and so on).
bool is_unicode_whitespace(char32_t code);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_whitespace(std::string_view text);

// Each character replaced by its Unicode lower-case mapping ('É' -> 'é', the Kelvin sign ->
// 'k', 'İ' -> "i" followed by U+0307). Not locale dependent.
std::string to_unicode_lowercase(std::string_view text);

// `text` with only A-Z folded to a-z (protocol names: URL hosts, charset labels).
std::string to_ascii_lowercase(std::string_view text);

}  // namespace halvion
