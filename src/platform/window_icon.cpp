/*
 * Expands a drawing made of characters into RGBA bytes at compile time, so callers get a view of
 * constant data that lasts as long as the program and is never freed.
 */
#include "platform/window_icon.h"

#include <array>
#include <string_view>

namespace halvion {
namespace {

// The logo in small: a navy tile with a teal H and an amber cursor.
constexpr std::array<std::string_view, 16> kPixels{
    ".nnnnnnnnnnnnnn.",
    "nnnnnnnnnnnnnnnn",
    "nnnnnnnnnnnnnnnn",
    "nnnttnnnnnnttnnn",
    "nnnttnnnnnnttnnn",
    "nnnttnnnnnnttnnn",
    "nnnttnnnnnnttnnn",
    "nnntttttttttttnn",
    "nnntttttttttttnn",
    "nnnttnnnnnnttnnn",
    "nnnttnnnnnnttnnn",
    "nnnttnnnnnnttnnn",
    "nnnttnnnnnnttnnn",
    "nnnnnnnnnyyyynnn",
    "nnnnnnnnnnnnnnnn",
    ".nnnnnnnnnnnnnn.",
};

// Any character without a colour of its own, such as the '.' in the corners, becomes fully
// transparent.
constexpr std::array<unsigned char, 4> colour(char c) {
  switch (c) {
    case 'n': return {16, 28, 48, 255};
    case 't': return {45, 212, 191, 255};
    case 'y': return {240, 180, 60, 255};
    default: return {0, 0, 0, 0};
  }
}

constexpr std::array<unsigned char, kWindowIconSize * kWindowIconSize * 4> make_icon() {
  std::array<unsigned char, kWindowIconSize * kWindowIconSize * 4> rgba{};
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      const auto px = colour(kPixels[y][x]);
      // Four bytes a pixel, row after row: the 't' at x 4, y 3 starts at (3 * 16 + 4) * 4 = 208,
      // and its alpha lands at 211.
      for (int c = 0; c < 4; ++c) rgba[(y * kWindowIconSize + x) * 4 + c] = px[c];
    }
  }
  return rgba;
}

constexpr auto kIcon = make_icon();

}  // namespace

std::span<const unsigned char> window_icon_rgba() { return kIcon; }

}  // namespace halvion
