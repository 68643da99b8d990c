/*
 * Reduces a text to a trimmed, ASCII-folded key and finds the canonical text listed for that key.
 */
#include "worksessions/enumerated_text.h"

#include "base/unicode_text.h"

namespace halvion {

std::string fold_ascii_letters(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string enumerated_text_key(std::string_view text) {
  return fold_ascii_letters(trim_unicode_whitespace(text));
}

std::optional<std::string> lookup_enumerated_text(std::string_view text,
                                                  std::initializer_list<EnumeratedAlias> aliases) {
  const std::string key = enumerated_text_key(text);
  // Alias keys are compared as written, so they must already be trimmed and in lower case; a key
  // "Open" could never match.
  for (const EnumeratedAlias& alias : aliases) {
    if (alias.key == key) return std::string(alias.canonical);
  }
  return std::nullopt;
}

}  // namespace halvion
