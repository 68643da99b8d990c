/*
 * Turns a timestamp text into whole UTC seconds since 1970 plus the digits of its fraction, using
 * integer arithmetic alone. Reading checks the separators at their fixed places, then the digits,
 * then the ranges, and last the optional fraction and "Z"; one character left over rejects the
 * text. Fractions are stored without trailing zeros, and both the reader and the cutting function
 * restore that form, because equality and order compare the digit texts.
 */
#include "worksessions/activity_instant.h"

namespace halvion {
namespace {

// Reads exactly `width` ASCII digits at `pos`.
std::optional<int> read_digits(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table; the reader tests the month first and
// short-circuits.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil), so
// the reading depends on no time zone or locale.
std::int64_t days_from_civil(int year, int month, int day) {
  // January and February count as the end of the year before, which puts the leap day last. For
  // 2000-03-01 the era is 5 and the day within it 0, so the result is 5 * 146097 - 719468 = 11017.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is shifted first: January of year 0 becomes
  // year -1 and must land in era -1, not 0.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

constexpr std::size_t kFractionStart = 20;  // after YYYY-MM-DD?HH:MM:SS and "."

void drop_trailing_zeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::optional<ActivityInstant> read_activity_instant(std::string_view text) {
  // YYYY-MM-DD?HH:MM:SS is 19 characters.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
      (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto year = read_digits(text, 0, 4);
  const auto month = read_digits(text, 5, 2);
  const auto day = read_digits(text, 8, 2);
  const auto hour = read_digits(text, 11, 2);
  const auto minute = read_digits(text, 14, 2);
  const auto second = read_digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }

  std::size_t pos = 19;
  std::string fraction;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t digits_start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == digits_start) return std::nullopt;
    fraction.assign(text.substr(digits_start, pos - digits_start));
    drop_trailing_zeros(fraction);
  }
  if (pos < text.size() && text[pos] == 'Z') ++pos;
  if (pos != text.size()) return std::nullopt;

  ActivityInstant instant;
  // The day count is 64 bits wide, so the product with 86400 is too and cannot overflow an int.
  instant.epoch_seconds =
      days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
  instant.fraction_digits = std::move(fraction);
  return instant;
}

// Counts the digits as written, zeros included: ".500Z" gives 3, although the instant read from it
// keeps only "5".
std::size_t written_fraction_digits(std::string_view text) {
  if (text.size() < kFractionStart || text[kFractionStart - 1] != '.') return 0;
  const std::size_t end = text.find_first_not_of("0123456789", kFractionStart);
  return (end == std::string_view::npos ? text.size() : end) - kFractionStart;
}

ActivityInstant cut_to_fraction_digits(ActivityInstant instant, std::size_t digits) {
  // Cuts without rounding and never pads. Cutting "1009" to 3 digits leaves "100", which must
  // shrink to "1" to equal an instant read from ".1".
  if (instant.fraction_digits.size() > digits) {
    instant.fraction_digits.resize(digits);
    drop_trailing_zeros(instant.fraction_digits);
  }
  return instant;
}

}  // namespace halvion
