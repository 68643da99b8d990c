/*
 * Feeds sample reader messages to redact_json_reader_values and checks that quoted values vanish
 * while key names and positions remain.
 */
#include "inventory/secret_payload.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

TEST(RedactJsonReaderValues, DropsQuotedValuesAndKeepsKeysAndPositions) {
  // In the second case the backslash skips the quote after a, and the pair of backslashes is
  // skipped together, so the next quote closes the value. An unclosed quote drops the rest of the
  // message. The back-quoted boolean and field name stay, because only string, integer and
  // floating point values are matched.
  struct Case {
    const char* message;
    const char* expected;
  } cases[] = {
      {"invalid type: string \"hunter2\", expected u16 at line 1 column 40",
       "invalid type: string, expected u16 at line 1 column 40"},
      {"invalid type: string \"a\\\"b, c\\\\\", expected u16",
       "invalid type: string, expected u16"},
      {"invalid type: integer `12345`, expected a string at line 1 column 30",
       "invalid type: integer, expected a string at line 1 column 30"},
      {"invalid value: integer `70000`, expected u16", "invalid value: integer, expected u16"},
      {"invalid type: floating point `1.5`, expected a string",
       "invalid type: floating point, expected a string"},
      {"invalid type: string \"never closed", "invalid type: string"},
      {"missing field `password` at line 1 column 20",
       "missing field `password` at line 1 column 20"},
      {"invalid type: boolean `true`, expected a string",
       "invalid type: boolean `true`, expected a string"},
      {"trailing characters at line 1 column 5", "trailing characters at line 1 column 5"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_json_reader_values(c.message), c.expected);
  }
}

}  // namespace
}  // namespace halvion
