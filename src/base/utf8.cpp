#include "base/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace halvion {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Offset of the first byte of 0x80 or above in [p, p + n), or n. Almost every text checked
// (JSON keys, ids, times, terminal output, stored rows) is ASCII all through, and many are
// short: words are taken four at a time, and the last few bytes are one word that overlaps
// what went before, so that a short text costs one or two loads instead of a loop over its
// bytes.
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
  if (!is_continuation(second)) return false;
  if (first == 0xE0) return second >= 0xA0;
  if (first == 0xED) return second <= 0x9F;
  if (first == 0xF0) return second >= 0x90;
  if (first == 0xF4) return second <= 0x8F;
  return true;
}

// The bytes before the first sequence that is invalid or cut short. The checks are written out
// for each width, as the loop below is the cost of every text checked.
std::size_t valid_utf8_prefix(const unsigned char* data, std::size_t size) {
  std::size_t index = ascii_prefix(data, size);
  while (index < size) {
    // ASCII between the other characters: eight bytes at a time.
    if (size - index >= 8 && (load_word(data + index) & kHighBits) == 0) {
      index += 8;
      continue;
    }
    const std::uint8_t first = data[index];
    if (first < 0x80) {
      ++index;
      continue;
    }
    const unsigned char* p = data + index;
    const std::size_t left = size - index;
    if (first >= 0xC2 && first <= 0xDF) {
      if (left < 2 || !is_continuation(p[1])) return index;
      index += 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      if (left < 3 || !second_byte_fits(first, p[1]) || !is_continuation(p[2])) return index;
      index += 3;
    } else if (first >= 0xF0 && first <= 0xF4) {
      if (left < 4 || !second_byte_fits(first, p[1]) || !is_continuation(p[2]) ||
          !is_continuation(p[3])) {
        return index;
      }
      index += 4;
    } else {
      return index;
    }
  }
  return size;
}

// How the sequence at `index`, known to be bad, goes wrong: each further byte in turn, running
// out is "incomplete", a wrong byte ends the bad sequence just before it.
Utf8Error bad_sequence_at(const unsigned char* data, std::size_t size, std::size_t index) {
  const std::uint8_t first = data[index];
  const std::size_t width = sequence_width(first);
  std::size_t offset = 1;
  for (; offset < width; ++offset) {
    if (index + offset >= size) return Utf8Error{index, std::nullopt};
    const std::uint8_t next = data[index + offset];
    if (!(offset == 1 ? second_byte_fits(first, next) : is_continuation(next))) break;
  }
  return Utf8Error{index, offset};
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
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::size_t index = valid_utf8_prefix(data, size);
  if (index == size) return std::nullopt;
  return bad_sequence_at(data, size, index);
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

std::string echoed_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  // Back to the start of the character the cut falls in: continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
}

}  // namespace halvion
