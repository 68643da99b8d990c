#include "records/json/json_utf8.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace halvion {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Offset of the first byte of 0x80 or above in [p, p + n), or n. Almost every string read
// (keys, ids, times, terminal output) is ASCII all through, and many are short: words are
// taken four at a time, and the last few bytes are one word that overlaps what went before,
// so that a short string costs one or two loads instead of a loop over its bytes.
std::size_t ascii_prefix(const unsigned char* p, std::size_t n) {
  const unsigned char* q = p;
  const unsigned char* end = p + n;
  while (end - q >= 32) {
    if (((load_word(q) | load_word(q + 8) | load_word(q + 16) | load_word(q + 24)) &
         kHighBits) != 0) {
      break;
    }
    q += 32;
  }
  while (end - q >= 8) {
    const std::uint64_t high = load_word(q) & kHighBits;
    if (high != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(q - p) + std::countr_zero(high) / 8;
      }
      break;
    }
    q += 8;
  }
  if (q == end || (n >= 8 && (load_word(end - 8) & kHighBits) == 0)) return n;
  while (q < end && *q < 0x80) ++q;
  return static_cast<std::size_t>(q - p);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = start + bytes.size();
  const unsigned char* p = start + ascii_prefix(start, bytes.size());
  while (p < end) {
    // ASCII between the other characters: eight bytes at a time.
    if (end - p >= 8 && (load_word(p) & kHighBits) == 0) {
      p += 8;
      continue;
    }
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t left = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) {
      if (left < 2 || (p[1] & 0xC0) != 0x80) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
      if (c == 0xE0 && p[1] < 0xA0) return false;  // overlong
      if (c == 0xED && p[1] > 0x9F) return false;  // surrogate
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 ||
          (p[3] & 0xC0) != 0x80)
        return false;
      if (c == 0xF0 && p[1] < 0x90) return false;  // overlong
      if (c == 0xF4 && p[1] > 0x8F) return false;  // above U+10FFFF
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace halvion
