// Points in time as the Work Session tables carry them: "YYYY-MM-DD HH:MM:SS" written by the
// database clock, or "YYYY-MM-DDTHH:MM:SS.mmmZ" written by the page, both UTC. Comparing the
// texts themselves would be wrong (' ' sorts before 'T'), so they are read and compared as
// instants.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvion {

struct ActivityInstant {
  std::int64_t epoch_seconds = 0;
  // The fraction of a second as its decimal digits without trailing zeros ("5" for .500), so
  // that comparing the digit texts compares the fractions.
  std::string fraction_digits;

  friend std::strong_ordering operator<=>(const ActivityInstant&, const ActivityInstant&) = default;
  friend bool operator==(const ActivityInstant&, const ActivityInstant&) = default;
};

// A date, a blank or "T", a time to the second, an optional fraction ("." and one or more
// digits) and an optional final "Z"; nothing else, no surrounding white space. A date or
// time out of range (month 13, 30 February, hour 24) is not a time: none.
std::optional<ActivityInstant> read_activity_instant(std::string_view text);

// How many digits of a second a text that read_activity_instant reads writes after its ".";
// 0 when it writes none, as the database clock does.
std::size_t written_fraction_digits(std::string_view text);

// The instant with its fraction cut to `digits` digits: the instant as a clock of that
// precision shows it.
ActivityInstant cut_to_fraction_digits(ActivityInstant instant, std::size_t digits);

}  // namespace halvion
