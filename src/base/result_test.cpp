/*
 * Checks Result and Status by passing errors through nested helpers. A character becomes a digit,
 * two digits a sum, the sum an evenness check, and that check runs on two pairs in a row, so a
 * failure at the bottom must cross each macro with its text intact.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace halvion {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return make_error(std::string("not a digit: ") + c);
  return c - '0';
}

Result<int> sum_of_two(const char* s) {
  ASSIGN_OR_RETURN(int a, parse_digit(s[0]));
  // Reached only once s[0] was a digit, so s[1] is at worst the terminator.
  ASSIGN_OR_RETURN(int b, parse_digit(s[1]));
  return a + b;
}

Status check_even(const char* s) {
  ASSIGN_OR_RETURN(int total, sum_of_two(s));
  if (total % 2 != 0) return make_error("odd");
  return ok_status();
}

Status check_twice(const char* s) {
  RETURN_IF_ERROR(check_even(s));
  // For "12" the sum 3 is odd and the line above has already returned; "11y2" passes there with 2
  // and fails here on 'y'.
  RETURN_IF_ERROR(check_even(s + 2));
  return ok_status();
}

TEST(Result, CarriesTheFirstErrorTextUnchanged) {
  struct Case {
    const char* input;
    bool ok;
    const char* error;
  } cases[] = {
      {"1111", true, ""},
      {"12", false, "odd"},
      {"x1", false, "not a digit: x"},
      {"11y2", false, "not a digit: y"},
  };
  for (const auto& c : cases) {
    Status s = check_twice(c.input);
    EXPECT_EQ(s.ok(), c.ok) << c.input;
    EXPECT_EQ(s.error(), c.error) << c.input;
  }
}

TEST(Result, HoldsMoveOnlyValues) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
  ASSERT_TRUE(r.ok());
  // The std::move picks the rvalue overload of value(); a unique_ptr cannot be copied out.
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
}

TEST(Result, StringResultFromLiteralIsAValueNotAnError) {
  Result<std::string> r = "text";
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "text");
  Result<std::string> e = make_error("boom");
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error(), "boom");
}

}  // namespace
}  // namespace halvion
