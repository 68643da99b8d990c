// Turns a byte stream that arrives in pieces (socket reads, SSH messages) into text, piece by
// piece, without cutting characters: a piece that ends inside a character keeps those bytes
// back and puts them in front of the next piece. Only bytes that are invalid UTF-8 become
// U+FFFD, wherever the reads happened to split the stream.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

class Utf8StreamText {
 public:
  // The text of what was kept back plus `bytes`, up to the last whole character; a trailing
  // incomplete character is kept back for the next call. May be empty.
  std::string take(std::string_view bytes);

  // At the end of the stream: what was kept back can no longer be completed and comes out as
  // one U+FFFD; empty when nothing was kept back.
  std::string finish();

 private:
  std::string pending_;  // at most 3 bytes: the start of a character
};

}  // namespace halvion
