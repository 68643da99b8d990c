// The trimmed-or-default rule with which a saved device fills the fields the user left blank.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// `text` without leading and trailing Unicode white space, or a copy of `fallback` (itself
// not trimmed) when nothing remains.
std::string trimmed_or_default(std::string_view text, std::string_view fallback);

}  // namespace halvion
