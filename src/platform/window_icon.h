// The window's 16 x 16 icon, raw RGBA held in the program.
#pragma once

#include <span>

namespace halvion {

inline constexpr int kWindowIconSize = 16;

// kWindowIconSize * kWindowIconSize * 4 bytes, rows top to bottom.
std::span<const unsigned char> window_icon_rgba();

}  // namespace halvion
