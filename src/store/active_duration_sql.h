// A Work Session's active time in SQL: the running span since `active_started_at`, and the
// counted seconds plus that span, which every read of a Work Session and every status change
// compute alike.
#pragma once

#include <cstdint>
#include <limits>

#include "store/sql_text.h"

namespace halvion {

// Whole seconds since `active_started_at`, never negative, 0 when no span runs. A start that
// SQLite cannot read as a time counts as 0: one such row must not fail every read, nor keep
// its Work Session from ever leaving Active.
inline constexpr SqlText kRunningSpanSql(
    "CASE WHEN active_started_at IS NOT NULL THEN COALESCE(MAX(0, "
    "CAST(strftime('%s', 'now') AS INTEGER) - CAST(strftime('%s', active_started_at) AS "
    "INTEGER)), 0) ELSE 0 END");

// The longest span the expression above can give: SQLite reads times from julian day 0
// (-4713-11-24 12:00:00) and 'now' lies before the year 10000.
inline constexpr std::int64_t kLongestRunningSpanSeconds = 253402300799 + 210866760000;

// The most active seconds a Work Session may be given: any running span added to it still
// fits a 64-bit integer.
inline constexpr std::int64_t kMaxCountedActiveSeconds =
    std::numeric_limits<std::int64_t>::max() - kLongestRunningSpanSeconds;

// `active_duration_seconds` plus `span` (an expression of whole seconds, never negative). An
// integer sum past 64 bits would come back from SQLite as a REAL, which no read of the row
// accepts, so the sum stops at the largest integer instead.
template <std::size_t N>
constexpr auto active_duration_plus(const SqlText<N>& span) {
  return "CASE WHEN active_duration_seconds > 9223372036854775807 - (" + span +
         ") THEN 9223372036854775807 ELSE active_duration_seconds + (" + span + ") END";
}

// The span that runs while the row is Active.
inline constexpr auto kActiveRunningSpanSql =
    "CASE WHEN status = 'Active' THEN " + kRunningSpanSql + " ELSE 0 END";

// The active time up to now: the counted seconds, plus the running span while Active.
inline constexpr auto kLiveActiveDurationSql = active_duration_plus(kActiveRunningSpanSql);

}  // namespace halvion
