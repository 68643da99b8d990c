// Ids of timeline events and evidence: the prefix, a hyphen and the system clock in
// nanoseconds since 1970 ("tl-1765857600123456789"); when that id is taken, the same with
// "-2", "-3" ... "-1000" appended. All candidates of one call share one clock reading.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The table an id is made for: its prefix and the constant query that tells whether a
// candidate is taken.
struct RowIdTable {
  const char* prefix;
  const char* exists_sql;
};

inline constexpr RowIdTable kTimelineEventIds{
    "tl", "SELECT 1 FROM operational_timeline_events WHERE id = ?1"};
inline constexpr RowIdTable kEvidenceIds{"ev", "SELECT 1 FROM operational_evidence WHERE id = ?1"};

// The clock reading in nanoseconds since 1970, or "System clock error: {e}" for a clock set
// before 1970. Row ids and the stamp of an import are written from it in decimal.
Result<std::int64_t> nanoseconds_since_1970(std::chrono::system_clock::time_point now);

// A free id for `table`, read against the system clock. Failures: "System clock error: {e}"
// for a clock set before 1970, "Inventory database error: {e}", and
// "Could not generate a unique {prefix} id." when all 1000 candidates are taken.
Result<std::string> generate_row_id(SqliteConnection& connection, const RowIdTable& table);

// The same for a given clock reading (tests fix the clock here).
Result<std::string> generate_row_id_at(SqliteConnection& connection, const RowIdTable& table,
                                       std::chrono::system_clock::time_point now);

}  // namespace halvion
