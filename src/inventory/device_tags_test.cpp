/*
 * Checks the join alone, then its round trip through split_device_tags.
 */
#include "inventory/device_tags.h"

#include <gtest/gtest.h>

#include "store/device_rows.h"

namespace halvion {
namespace {

TEST(DeviceTags, JoinKeepsTrimmedNonEmptyTagsInOrderWithRepeats) {
  struct Case {
    std::vector<std::string> tags;
    const char* stored;
  } cases[] = {
      {{" a ", "", "b", "a"}, "a,b,a"},
      {{}, ""},
      {{"  ", "\t"}, ""},
      {{"\u00a0core\u2003", "edge pe"}, "core,edge pe"},  // Unicode blanks trimmed, inner kept
      {{"x,y"}, "x,y"},
  };
  // No tags and nothing but blank tags both give the empty text.
  for (const Case& c : cases) EXPECT_EQ(join_device_tags(c.tags), c.stored) << c.stored;
}

TEST(DeviceTags, AStoredCommaSplitsATagInTwoOnTheWayBack) {
  EXPECT_EQ(split_device_tags(join_device_tags({" a ", "", "b", "a"})),
            (std::vector<std::string>{"a", "b", "a"}));
  // The join does not escape commas, so one tag x,y is stored unchanged and read back as two.
  EXPECT_EQ(split_device_tags(join_device_tags({"x,y"})), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace halvion
