#include "base/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace halvion {
namespace {

TEST(UnicodeTextTest, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t a b \r\n", "a b"},
      {"\xC2\xA0" "core" "\xE3\x80\x80", "core"},              // no-break space, ideographic space
      {"\xE2\x80\xA8" "x" "\xC2\x85", "x"},                    // line separator, next line
      {"\xE2\x80\x8A" "x" "\xE2\x80\x80", "x"},                // hair space, en quad
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},                // zero-width space is not white space
      {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF" "x"},                // nor is the byte-order mark
      {" caf\xC3\xA9 ", "caf\xC3\xA9"},                        // a character of two bytes at the end
      {" \xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},              // and of four
      {" \xFF ", "\xFF"},                                      // a stray byte is kept
      {" \x80\x80\x80\x80 ", "\x80\x80\x80\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_unicode_whitespace(c.in), c.out) << "input: " << c.in;
  }
}

TEST(UnicodeTextTest, LowerCaseUsesTheUnicodeMapping) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ManagementIP", "managementip"},
      {"\xC3\x89TAT", "\xC3\xA9tat"},                 // É
      {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},       // Σ Ο -> σ ο
      {"\xE2\x84\xAA", "k"},                          // Kelvin sign
      {"\xC4\xB0", "i\xCC\x87"},                      // İ -> i and a combining dot
      {"\xC7\x85", "\xC7\x86"},                       // title-case Dž
      {"x\xFFY", "x\xFFy"},                           // a stray byte is kept
      {"\xD0\x90\xD0\x91", "\xD0\xB0\xD0\xB1"},       // Cyrillic
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_unicode_lowercase(c.in), c.out) << "input: " << c.in;
  }
}

TEST(UnicodeTextTest, DecodeRefusesMalformedSequences) {
  struct Case {
    std::string in;
    bool valid;
    char32_t code;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", true, U'a', 1},
      {"\xC3\xA9", true, 0xE9, 2},
      {"\xE2\x82\xAC", true, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"\xC0\xAF", false, 0xC0, 1},          // overlong
      {"\xE0\x80\xAF", false, 0xE0, 1},      // overlong
      {"\xED\xA0\x80", false, 0xED, 1},      // surrogate
      {"\xF4\x90\x80\x80", false, 0xF4, 1},  // past U+10FFFF
      {"\xE2\x82", false, 0xE2, 1},          // cut short
      {"\xC3(", false, 0xC3, 1},
  };
  for (const Case& c : cases) {
    const Utf8Char got = decode_utf8_char(c.in, 0);
    EXPECT_EQ(got.valid, c.valid) << c.in;
    EXPECT_EQ(got.code, c.code) << c.in;
    EXPECT_EQ(got.length, c.length) << c.in;
  }
}

}  // namespace
}  // namespace halvion
