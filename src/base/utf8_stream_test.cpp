#include "base/utf8_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/utf8_cuts.h"

namespace halvion {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(Utf8StreamText, ACharacterCutAtAnyByteComesOutWhole) {
  for (const testing::Utf8Cut& cut : testing::utf8_cuts()) {
    Utf8StreamText text;
    EXPECT_EQ(text.take("a" + cut.first), "a") << cut.first.size();
    EXPECT_EQ(text.take(cut.rest + "b"), cut.character + "b") << cut.first.size();
    EXPECT_EQ(text.finish(), "");
  }
  // One byte per piece: every piece but the last of a character yields nothing.
  Utf8StreamText text;
  std::string joined;
  for (char byte : std::string("\xF0\x9F\x98\x80\xE2\x94\x80")) joined += text.take({&byte, 1});
  EXPECT_EQ(joined, "\xF0\x9F\x98\x80\xE2\x94\x80");
}

TEST(Utf8StreamText, OnlyInvalidBytesBecomeReplacementCharacters) {
  struct Case {
    std::vector<std::string> pieces;
    std::string text;  // all pieces' text, then finish()
  } cases[] = {
      // A lead byte followed by one that cannot continue it: invalid at once, not kept.
      {{"a\xE2", "x"}, std::string("a") + kReplacement + "x"},
      {{"\xF0\x80", "\x80"}, std::string(kReplacement) + kReplacement + kReplacement},
      {{"\xFF"}, kReplacement},
      {{"\xC0\xAF"}, std::string(kReplacement) + kReplacement},  // overlong
      // A character the stream's end cuts off: one replacement at the end.
      {{"ok\xE2\x82"}, std::string("ok") + kReplacement},
      {{"\x80\x80\x80"}, std::string(kReplacement) + kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    Utf8StreamText text;
    std::string all;
    for (const std::string& piece : c.pieces) all += text.take(piece);
    all += text.finish();
    EXPECT_EQ(all, c.text) << c.pieces.front();
  }
}

}  // namespace
}  // namespace halvion
