// Importing a CSV device list into the inventory: the header check, one insert-or-update per
// row inside one transaction, and the tally of what happened with a message for each skipped
// row.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "records/device_records.h"
#include "store/sqlite_connection.h"

namespace halvion {

// At most this many row messages are kept; later skipped rows are only counted.
inline constexpr std::size_t kMaxCsvImportMessages = 10;

// Fails as a whole, before anything is written, when the header cannot be read ("Inventory
// database error: {reader's text}") or lacks a required column ("CSV import missing required
// header: hostname", then "... managementip"). Every row then goes through the inventory's
// insert-or-update inside one deferred transaction; a row that cannot be used or is refused
// skips with "Row {n} skipped: {why}", the header being row 1, and undoes only itself.
// A row whose quoted field ran on into later rows and left a record that cannot be a device
// (most likely a stray quote that a later row's quote closed) skips with "Row {n}: a quote
// opened here closes on line {l}; rows {n+1} to {m} were read into it" ("row {n+1} was" for
// one); the rows it took count as skipped and keep their numbers, so the rows after it are
// numbered as the file shows them.
//
// SQLite rolls the whole transaction back by itself on some failures (a full disk, an I/O
// error). Rows after that would be kept one by one while the import is reported as failed,
// so the import stops there and fails with the database's text; nothing of it remains. A
// failed commit is rolled back as well and fails with "Inventory database error: {e}".
Result<InventoryCsvImportResult> import_devices_csv(SqliteConnection& connection,
                                                    std::string_view csv_text);

}  // namespace halvion
