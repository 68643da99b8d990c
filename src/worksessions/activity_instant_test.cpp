/*
 * Checks the reader against known second counts and rejected texts, then checks that the instants
 * it returns order correctly across both written forms. The first test looks at whole seconds
 * only; the second covers the fraction digits.
 */
#include "worksessions/activity_instant.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvion {
namespace {

// Drops the fraction, so that texts differing only below the second share one expected value, and
// passes "no time" on as none.
std::optional<std::int64_t> seconds_of(const std::string& text) {
  const auto instant = read_activity_instant(text);
  if (!instant) return std::nullopt;
  return instant->epoch_seconds;
}

TEST(ActivityInstant, ReadsBothFormsAsTheSameUtcSecond) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> seconds;
  };
  // The expected values can be worked by hand: 2024-02-29 is day 19782, and 19782 * 86400 + 43200
  // = 1709208000. The last second of 1969 is day -1, giving -86400 + 86399 = -1.
  const Case cases[] = {
      {"1970-01-01 00:00:00", 0},
      {"2000-03-01T00:00:00Z", 951868800},
      {"2024-02-29 12:00:00", 1709208000},
      {"2024-02-29T12:00:00.000Z", 1709208000},
      {"2024-02-29T12:00:00.123456789", 1709208000},
      {"1969-12-31 23:59:59", -1},
      // Not times: out of range, other separators, a bare ".", a zone other than Z, padding.
      {"2023-02-29 12:00:00", std::nullopt},
      {"2024-13-01 12:00:00", std::nullopt},
      {"2024-04-31 12:00:00", std::nullopt},
      {"2024-01-01 24:00:00", std::nullopt},
      {"2024-01-01 12:60:00", std::nullopt},
      {"2024-01-01/12:00:00", std::nullopt},
      {"2024-01-01 12:00:00.", std::nullopt},
      {"2024-01-01 12:00:00z", std::nullopt},
      {"2024-01-01 12:00:00+02:00", std::nullopt},
      {"2024-01-01 12:00:00ZZ", std::nullopt},
      {" 2024-01-01 12:00:00", std::nullopt},
      {"2024-01-01", std::nullopt},
      {"", std::nullopt},
      {"yesterday at noon", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(seconds_of(c.text), c.seconds) << c.text;
}

TEST(ActivityInstant, FractionsOrderWithinTheSecond) {
  // Dereferences without a check, so each text given to it must be readable.
  const auto at = [](const std::string& text) { return *read_activity_instant(text); };
  EXPECT_EQ(at("2024-05-01 12:00:00"), at("2024-05-01T12:00:00.000Z"));
  EXPECT_EQ(at("2024-05-01T12:00:00.5Z"), at("2024-05-01T12:00:00.500Z"));
  EXPECT_LT(at("2024-05-01 12:00:00"), at("2024-05-01T12:00:00.001Z"));
  // Guards the comparison by digit text: "09" sorts before "1", while as plain numbers 9 would
  // come after 1.
  EXPECT_LT(at("2024-05-01T12:00:00.09Z"), at("2024-05-01T12:00:00.1Z"));
  EXPECT_LT(at("2024-05-01T12:00:00.999Z"), at("2024-05-01 12:00:01"));
  EXPECT_LT(at("2024-04-30T23:59:59.999Z"), at("2024-05-01 00:00:00"));
}

}  // namespace
}  // namespace halvion
