// Test support: characters of every UTF-8 length, each cut at every byte boundary, for the
// tests that check that a character split between two reads comes out whole.
#pragma once

#include <string>
#include <vector>

namespace halvion::testing {

struct Utf8Cut {
  std::string character;
  std::string first;  // the bytes before the cut
  std::string rest;   // the bytes after it
};

inline std::vector<Utf8Cut> utf8_cuts() {
  // e acute (2 bytes), a box-drawing line and the euro sign (3), an emoji (4).
  const std::vector<std::string> characters = {"\xC3\xA9", "\xE2\x94\x80", "\xE2\x82\xAC",
                                               "\xF0\x9F\x98\x80"};
  std::vector<Utf8Cut> cuts;
  for (const std::string& character : characters) {
    for (std::size_t at = 1; at < character.size(); ++at) {
      cuts.push_back({character, character.substr(0, at), character.substr(at)});
    }
  }
  return cuts;
}

}  // namespace halvion::testing
