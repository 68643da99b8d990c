// Walking UTF-8 text one Unicode scalar value at a time. Text inside the program is UTF-8;
// a malformed byte is taken as one U+FFFD so that a walk always moves on.
#pragma once

#include <cstddef>
#include <string_view>

namespace halvion {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the scalar value that starts at `pos` and moves `pos` past it. `pos` must be
// before the end of `text`.
char32_t decode_utf8_at(std::string_view text, std::size_t& pos);

}  // namespace halvion
