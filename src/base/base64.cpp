/*
 * Both directions push bits through a 32-bit buffer, highest first, while `bits` counts those at
 * its low end not yet consumed; older bits stay above them until shifted out, so each read is
 * masked.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace halvion {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Covers all 256 byte values, with -1 for those outside the alphabet, so an index cast to unsigned
// char stays in range.
constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr std::array<std::int8_t, 256> kDecode = make_decode_table();

}  // namespace

std::string encode_unpadded_base64(std::string_view bytes) {
  std::string out;
  // Rounds up: 1, 2 and 3 bytes need 2, 3 and 4 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  // For "f" (0x66) the loop emits 25, 'Z'; the remaining bits 10, shifted left by 4, give 32, 'g'.
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return out;
}

Result<std::vector<unsigned char>> decode_canonical_unpadded_base64(std::string_view text) {
  std::vector<unsigned char> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') return make_error("padding is not allowed");
    const std::int8_t value = kDecode[static_cast<unsigned char>(c)];
    if (value < 0) return make_error("invalid base64 character");
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
    }
  }
  // Four characters carry three bytes; a group of one character carries no whole byte.
  if (text.size() % 4 == 1) return make_error("invalid base64 length");
  // "Zg" leaves four zero bits and decodes to "f"; "Zh" leaves 0001 and is refused.
  if ((buffer & ((1u << bits) - 1)) != 0) return make_error("non-canonical base64 encoding");
  return out;
}

}  // namespace halvion
