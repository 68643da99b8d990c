// The order of the timeline and evidence lists, as the ORDER BY of their queries and the key of
// the indexes that hold it (inventory_schema.cpp). SQLite answers a query from an expression
// index only when the query names the same expression, so both are built from these constants.
//
// Event and evidence times come in two forms: the page's ISO texts ("...T...Z") and the
// database's own "YYYY-MM-DD HH:MM:SS" for things timed now. Their text order puts a blank
// below every "T" of the same day, so the lists order by the instant (julianday), then by the
// text, then by creation. A text that is no time at all reads as NULL there and goes last, and
// so does "now": julianday("now") follows the clock, which no index can hold (SQLite refuses to
// write such a row, and refuses to build the index over one).
//
// Files already hold the index definitions built from these words: changing them leaves those
// files with indexes the queries no longer use.
#pragma once

#include "store/sql_text.h"

namespace halvion {

// "<instant of column> DESC, <column> DESC, created_at DESC".
template <std::size_t N>
constexpr auto activity_instant_order(const SqlText<N>& column) {
  return "(CASE WHEN lower(" + column + ") = 'now' THEN NULL ELSE julianday(" + column +
         ") END) DESC, " + column + " DESC, created_at DESC";
}

inline constexpr auto kTimelineInstantOrderSql = activity_instant_order(SqlText("occurred_at"));
inline constexpr auto kEvidenceInstantOrderSql = activity_instant_order(SqlText("captured_at"));

}  // namespace halvion
