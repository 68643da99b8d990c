// Brings any inventory database, new or written by an older or newer release, to the current
// layout and to a consistent state: the set-up. Its steps run together in one transaction that
// holds the write lock, and end with a stamp in the file (setup_stamp.h); an open of a file
// whose stamp is current reads the stamp and writes nothing. A file set up by another
// release, or whose layout another program changed since, is set up again, once. Every step
// is still safe to repeat: columns are added only when absent, updates touch only rows that
// still need them, indexes use IF NOT EXISTS, the seed is insert-or-ignore and the marker an
// upsert. A step that fails rolls the whole set-up back, and the next open tries it again.
#pragma once

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

// Switches on foreign keys for the connection, then runs the set-up when the file's stamp asks
// for it. Fails with "Inventory database error: {e}" of the first step that failed (SQLite's
// "attempt to write a readonly database" for a read-only file that needs the set-up).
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
