// The one-pass search for many strings: written-out cases where a partial match must fall back
// to a shorter one, and every set and text over a two-letter alphabet up to a small size
// against a plain search per string.
#include "cloud/substring_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvion {
namespace {

TEST(SubstringSet, FindsAnyStringAfterPartialMatches) {
  const struct {
    std::vector<std::string> strings;
    const char* text;
    bool found;
  } cases[] = {
      {{"abcd", "bce"}, "xabce", true},       // "abc" gives way to "bc", which goes on to "bce"
      {{"she", "hers"}, "ushers", true},      // found through "she" ending inside "hers"
      {{"aab"}, "aaab", true},                // a repeated first byte
      {{"Hunt3rK2x"}, "hunt3rk2x", false},    // bytes compared exactly
      {{"", "zz"}, "a", false},               // the empty string is no string
      {{"", "zz"}, "", false},
      {{}, "anything", false},
      {{"\xc3\xa4pfel"}, "Ein \xc3\xa4pfel", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubstringSet(c.strings).found_in(c.text), c.found) << c.text;
  }
}

std::vector<std::string> words_up_to(std::size_t length) {
  std::vector<std::string> words = {""};
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].size() < length) {
      words.push_back(words[i] + "a");
      words.push_back(words[i] + "b");
    }
  }
  return words;
}

TEST(SubstringSet, AgreesWithASearchPerString) {
  const std::vector<std::string> words = words_up_to(4);
  const std::vector<std::string> texts = words_up_to(7);
  // Every pair of words as a set, against every text.
  for (std::size_t i = 1; i < words.size(); ++i) {
    for (std::size_t j = i; j < words.size(); ++j) {
      const SubstringSet set({words[i], words[j]});
      for (const std::string& text : texts) {
        const bool expected = text.find(words[i]) != std::string::npos ||
                              text.find(words[j]) != std::string::npos;
        ASSERT_EQ(set.found_in(text), expected) << words[i] << " " << words[j] << " in " << text;
      }
    }
  }
}

}  // namespace
}  // namespace halvion
