/*
 * Checks append_ascii_json() by its exact output: a table of texts goes through ascii(), which
 * starts from an empty string, and a second test appends twice to one string.
 */
#include "platform/ascii_json.h"

#include <gtest/gtest.h>

#include <string>

namespace halvion {
namespace {

std::string ascii(std::string_view json) {
  std::string out;
  append_ascii_json(out, json);
  return out;
}

TEST(AsciiJson, CharactersPastAsciiBecomeEscapesAndTheRestStays) {
  struct Case {
    const char* name;
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {"ascii", R"({"data":"show run\r\n\"x\""})", R"({"data":"show run\r\n\"x\""})"},
      {"two bytes", "\"caf\xC3\xA9\"", R"("caf\u00e9")"},
      {"three bytes", "\"\xE2\x9C\x93 \xE4\xB8\x8A\"", R"("\u2713 \u4e0a")"},
      {"four bytes", "\"\xF0\x9F\x98\x80!\"", R"("\ud83d\ude00!")"},
      {"highest", "\"\xF4\x8F\xBF\xBF\"", R"("\udbff\udfff")"},
      {"lone continuation", "\"a\x80" "b\"", R"("a\ufffdb")"},
      {"cut before its end", "\"\xE2\x9C\"", R"("\ufffd")"},
      {"cut at the text's end", "\"\xE2\x9C", "\"\\ufffd"},
      {"overlong", "\"\xC0\xAF\"", R"("\ufffd\ufffd")"},
      {"surrogate", "\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},
      {"past the last", "\"\xF4\x90\x80\x80\"", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"invalid then valid", "\"\xFF\xC3\xA9\"", R"("\ufffd\u00e9")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii(c.json), c.expected) << c.name;
  }
}

TEST(AsciiJson, AppendsToWhatIsThere) {
  std::string out = "[";
  append_ascii_json(out, "\"\xC3\xA9\"");
  append_ascii_json(out, ",1]");
  EXPECT_EQ(out, R"(["\u00e9",1])");
}

}  // namespace
}  // namespace halvion
