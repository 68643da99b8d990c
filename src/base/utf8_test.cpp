#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvion {
namespace {

TEST(Utf8, FindsTheFirstBadSequence) {
  struct Case {
    std::string bytes;
    const char* expected;  // nullptr: valid
  } cases[] = {
      {"", nullptr},
      {"plain ascii", nullptr},
      {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", nullptr},
      {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},        // overlong
      {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},    // overlong
      {"x\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},   // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // > U+10FFFF
      {"\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"ok\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 2"},
      {"\xC3", "incomplete utf-8 byte sequence from index 0"},
      {"abc\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 3"},
      // Past long ASCII runs, which are skipped eight bytes at a time.
      {"0123456789abcdef\xFF", "invalid utf-8 sequence of 1 bytes from index 16"},
      {"0123456\xFF", "invalid utf-8 sequence of 1 bytes from index 7"},
      {"01234567\xC3\xA9" "0123456789\xC3", "incomplete utf-8 byte sequence from index 20"},
  };
  for (const auto& c : cases) {
    const auto error = find_utf8_error(c.bytes);
    if (c.expected == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.bytes;
    } else {
      ASSERT_TRUE(error.has_value()) << c.expected;
      EXPECT_EQ(error->describe(), c.expected);
    }
  }
}

// ASCII is passed over whole words at a time, and the tail of a text as one word that overlaps
// what came before: a bad or cut sequence must be found wherever it falls among them.
TEST(Utf8, FindsTheBadSequenceAtEveryPlaceInARun) {
  for (std::size_t offset = 0; offset < 72; ++offset) {
    SCOPED_TRACE(offset);
    const std::string plain(offset, 'a');
    for (const std::string after : {"", "b", "0123456", "0123456789abcdef0123456789abcdef"}) {
      const auto bad = find_utf8_error(plain + "\xFF" + after);
      ASSERT_TRUE(bad.has_value()) << after;
      EXPECT_EQ(bad->valid_up_to, offset);
      EXPECT_EQ(bad->error_len, std::optional<std::size_t>(1));
      EXPECT_FALSE(find_utf8_error(plain + "\xE2\x82\xAC" + after + plain).has_value());
    }
    const auto cut = find_utf8_error(plain + "\xF0\x9F\x98");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->describe(), "incomplete utf-8 byte sequence from index " + std::to_string(offset));
  }
}

TEST(Utf8, LossyRepairReplacesEachBadSequenceOnce) {
  EXPECT_EQ(utf8_lossy("a\xFF" "b\xE2\x82x\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace halvion
