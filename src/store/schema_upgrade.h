// Brings any inventory database, new or written by an older release, to the current layout
// and to a consistent state. Runs on every open, so every step is safe to repeat: columns
// are added only when absent, updates touch only rows that still need them, indexes use
// IF NOT EXISTS, the seed is insert-or-ignore and the marker an upsert. There is no
// enclosing transaction; a step that fails leaves the earlier ones applied and the next
// open completes the work.
#pragma once

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The eight steps, in order. Fails with "Inventory database error: {e}" of the first step
// that failed.
Status ensure_inventory_schema(SqliteConnection& connection);

// Adds `definition` (which begins with the column name) to `table` unless a column named
// exactly `column` is there. The names are constants of this program, never outside input.
Status add_column_if_missing(SqliteConnection& connection, const char* table,
                             const char* column, const char* definition);

// Makes sure the built-in credential "ask-at-connect" exists; an existing row is kept as
// it is.
Status seed_builtin_credentials(SqliteConnection& connection);

// Sets the setting `inventory_seeded` to "1".
Status mark_inventory_seeded(SqliteConnection& connection);

}  // namespace halvion
