// The list and search of Work Sessions behind work_session_list and work_session_search:
// filters by status, type and a text needle, at most `limit` records, Active first, then
// Paused, Completed and Archived, each newest start first.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "records/work_session_records.h"
#include "requests/work_session_requests.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr std::int64_t kDefaultWorkSessionListLimit = 100;
inline constexpr std::int64_t kMaxWorkSessionListLimit = 500;

// The limit given, clamped to 1..500; 100 when absent.
std::int64_t effective_work_session_list_limit(const std::optional<std::int64_t>& limit);

// A blank or "all" (any ASCII case) status or type means no filter; any other text must name
// a status or type ("Unsupported Work Session status." / "... type." fail the whole list;
// Investigation is a type here). The needle is the trimmed, ASCII-folded query, looked for in
// the reference, customer, circuit or service and objective (not the product or engineer).
// The walk stops once `limit` records are kept. It reads in one transaction, so a Work
// Session deleted meanwhile by another command neither fails the list nor shows half.
Result<std::vector<WorkSessionRecord>> work_session_query_list(
    SqliteConnection& connection, const WorkSessionListRequest& request);

}  // namespace halvion
