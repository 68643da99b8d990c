#include "platform/ascii_json.h"

#include <cstdint>

namespace halvion {
namespace {

void append_escape(std::string& out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void append_code_point(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x10000) {
    append_escape(out, code_point);
    return;
  }
  // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which gives d83d and de00.
  code_point -= 0x10000;
  append_escape(out, 0xD800 + (code_point >> 10));
  append_escape(out, 0xDC00 + (code_point & 0x3FF));
}

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
  const std::size_t n = json.size();
  std::size_t plain = 0;  // start of the ASCII run not copied yet
  std::size_t i = 0;
  // Enough for pure ASCII; escapes can grow the string further, since two bytes may become six.
  out.reserve(out.size() + n);
  while (i < n) {
    const auto lead = static_cast<unsigned char>(json[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    out.append(json, plain, i - plain);
    // The lead byte gives the length and the range of the byte after it (no overlong forms, no
    // surrogates, nothing past U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // The lead byte always counts as taken, so the loop advances even when it is invalid.
    std::size_t taken = 1;
    while (taken < length && i + taken < n) {
      const auto next = static_cast<unsigned char>(json[i + taken]);
      if (next < low || next > high) break;
      code_point = (code_point << 6) | (next & 0x3F);
      // The narrowed range applies only to the second byte.
      low = 0x80;
      high = 0xBF;
      ++taken;
    }
    // A broken sequence becomes one U+FFFD for the bytes taken: in E2 82 41 two bytes are replaced
    // and the A is kept.
    append_code_point(out, length != 0 && taken == length ? code_point : 0xFFFD);
    i += taken;
    plain = i;
  }
  out.append(json, plain, n - plain);
}

}  // namespace halvion
