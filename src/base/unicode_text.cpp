/*
 * Decodes, encodes, trims and lower-cases UTF-8 text. Trimming and Unicode lower-casing both walk
 * the text through decode_utf8_char and rely on its length to move on, while the ASCII variant
 * works on bytes alone.
 */
#include "base/unicode_text.h"

#include <glib.h>

namespace halvion {

Utf8Char decode_utf8_char(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // The length of 1 lets a caller step over a bad byte and try again at the next one, so a loop
  // adding it cannot stall.
  const Utf8Char invalid{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length;
  char32_t code;
  char32_t minimum;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms; leads above 0xF4
  // would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check of its
  // own.
  if (pos + length > text.size()) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return invalid;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return invalid;
  return {code, length, true};
}

// The code is not validated here, so callers must pass a real code point. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool is_unicode_whitespace(char32_t code) {
  switch (code) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return code >= 0x2000 && code <= 0x200A;
  }
}

// The result is a view into the caller's bytes and is valid only as long as they are.
std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = decode_utf8_char(text, begin);
    if (!c.valid || !is_unicode_whitespace(c.code)) break;
    begin += c.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last character (at most three continuation bytes).
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const Utf8Char c = decode_utf8_char(text, start);
    // The length test stops at stray bytes: in C2 A0 80 the step back lands on a valid no-break
    // space that ends one byte early, and cutting there would drop the 80.
    if (!c.valid || start + c.length != end || !is_unicode_whitespace(c.code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string to_unicode_lowercase(std::string_view text) {
  std::string out;
  // Only a first guess, since the output can grow: U+0130 takes two bytes and becomes three.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_char(text, pos);
    if (!c.valid) {
      out.push_back(text[pos]);
    } else if (c.code < 0x80) {
      const char ascii = static_cast<char>(c.code);
      out.push_back(ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii - 'A' + 'a') : ascii);
    } else if (c.code == 0x0130) {
      // The one unconditional lower-case mapping to more than one character.
      out.append("i\xCC\x87");
    } else {
      append_utf8(out, static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c.code))));
    }
    pos += c.length;
  }
  return out;
}

std::string to_ascii_lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    // Bytes of multi-byte characters lie outside A-Z, so they pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace halvion
