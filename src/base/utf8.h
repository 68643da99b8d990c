// UTF-8 validation with the position and length of the first bad sequence, and a lossy
// repair. Texts that reach the page must be valid UTF-8; bytes from files, the database and
// the operating system are checked here first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvion {

// Where the first invalid sequence of a byte string starts, and how long it is.
struct Utf8Error {
  // Bytes before the bad sequence; they form valid UTF-8.
  std::size_t valid_up_to = 0;
  // Length of the invalid sequence (1 to 3), or none when the input ends in the middle of
  // a character that could still have been completed.
  std::optional<std::size_t> error_len;

  // "invalid utf-8 sequence of {n} bytes from index {k}" or
  // "incomplete utf-8 byte sequence from index {k}".
  std::string describe() const;
};

// The first invalid sequence of `bytes`, or none when all of it is valid UTF-8. Overlong
// forms, surrogates and code points above U+10FFFF are invalid.
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);

// `bytes` with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Outside text as an error text quotes it: whole up to `limit` bytes, else its first bytes up
// to `limit`, never cutting a character in two, and "..." after them.
std::string echoed_prefix(std::string_view text, std::size_t limit);

}  // namespace halvion
