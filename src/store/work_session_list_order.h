// The list order of Work Sessions, as the ORDER BY of the list query and the key of the index
// that holds it (inventory_schema.cpp): Active, Paused, Completed, Archived, then any other
// status; within one status the latest start first. SQLite reads a query's order from an
// expression index only when the query names the same expression, so both are built from this
// constant; with it the first page of the list reads a page of the index instead of sorting
// every Work Session.
//
// Files already hold the index definition built from these words: changing them leaves those
// files with an index the query no longer uses.
#pragma once

#include "store/sql_text.h"

namespace halvion {

inline constexpr SqlText kWorkSessionListOrderKeySql(
    "CASE status WHEN 'Active' THEN 0 WHEN 'Paused' THEN 1 WHEN 'Completed' THEN 2 "
    "WHEN 'Archived' THEN 3 ELSE 5 END, started_at DESC");

}  // namespace halvion
