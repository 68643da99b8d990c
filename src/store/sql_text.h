// Constant SQL put together from pieces at compile time. Where two statements must say the
// same words (an expression index and the query that is to be answered from it), both are
// built from one piece, so that neither can be edited without the other. The result is a
// plain constant: it holds no input and costs nothing at run time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace halvion {

template <std::size_t N>
struct SqlText {
  char chars[N] = {};  // the text and its closing NUL

  constexpr SqlText() = default;
  constexpr SqlText(const char (&text)[N]) { std::copy_n(text, N, chars); }

  constexpr const char* c_str() const { return chars; }
  constexpr std::string_view view() const { return {chars, N - 1}; }
  constexpr operator std::string_view() const { return view(); }
};

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const SqlText<A>& first, const SqlText<B>& second) {
  SqlText<A + B - 1> joined;
  std::copy_n(first.chars, A - 1, joined.chars);
  std::copy_n(second.chars, B, joined.chars + A - 1);
  return joined;
}

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const SqlText<A>& first, const char (&second)[B]) {
  return first + SqlText<B>(second);
}

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const char (&first)[A], const SqlText<B>& second) {
  return SqlText<A>(first) + second;
}

}  // namespace halvion
