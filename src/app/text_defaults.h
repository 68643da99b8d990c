// The trimmed-or-default rule with which a saved device fills the fields the user left blank.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` without leading and trailing Unicode white space, or a copy of `fallback` (itself
// not trimmed) when nothing remains.
std::string trimmed_or_default(std::string_view text, std::string_view fallback);

}  // namespace halvion
