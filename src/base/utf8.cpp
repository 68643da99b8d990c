#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace halvion {

namespace {

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The bytes a sequence needs, judged by its first byte; 0 for a byte that cannot start one.
int sequence_width(std::uint8_t first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

// Whether `second` may follow `first`: this is where overlong forms, surrogates and values
// above U+10FFFF are turned away.
bool second_byte_fits(std::uint8_t first, std::uint8_t second) {
  switch (first) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
  }
}

}  // namespace

std::string Utf8Error::describe() const {
  if (error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*error_len) + " bytes from index " +
           std::to_string(valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
}

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
  const std::size_t size = bytes.size();
  std::size_t index = 0;
  while (index < size) {
    // Runs of ASCII, eight bytes at a time: most stored text is plain ASCII.
    while (index + 8 <= size) {
      std::uint64_t block;
      std::memcpy(&block, bytes.data() + index, 8);
      if ((block & 0x8080808080808080ull) != 0) break;
      index += 8;
    }
    if (index >= size) break;
    const auto first = static_cast<std::uint8_t>(bytes[index]);
    const int width = sequence_width(first);
    if (width == 1) {
      ++index;
      continue;
    }
    if (width == 0) return Utf8Error{index, 1};
    // Each further byte: running out is "incomplete", a wrong byte ends the bad sequence
    // just before it.
    for (int offset = 1; offset < width; ++offset) {
      if (index + offset >= size) return Utf8Error{index, std::nullopt};
      const auto next = static_cast<std::uint8_t>(bytes[index + offset]);
      const bool fits = offset == 1 ? second_byte_fits(first, next) : is_continuation(next);
      if (!fits) return Utf8Error{index, static_cast<std::size_t>(offset)};
    }
    index += width;
  }
  return std::nullopt;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string repaired;
  repaired.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::optional<Utf8Error> error = find_utf8_error(bytes);
    if (!error) {
      repaired.append(bytes);
      break;
    }
    repaired.append(bytes.substr(0, error->valid_up_to));
    repaired.append("\xEF\xBF\xBD");
    bytes.remove_prefix(error->valid_up_to + error->error_len.value_or(bytes.size() - error->valid_up_to));
  }
  return repaired;
}

}  // namespace halvion
