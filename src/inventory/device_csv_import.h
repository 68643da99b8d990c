// Importing a CSV device list: the header check, one insert-or-update per row inside one
// transaction, and the tally of what happened with a message for each skipped row.
//
// The database side is behind DeviceCsvImportTarget so that this file holds the rules of the
// import itself; the inventory command supplies a target over its connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "inventory/prepared_device_row.h"

namespace halvion {

// At most this many row messages are kept; later skipped rows are only counted.
inline constexpr std::size_t kMaxCsvImportMessages = 10;

// The answer of an import. Its members carry the names of the result record the page
// receives, which can take its place once it exists.
struct CsvImportSummary {
  std::uint64_t inserted = 0;
  std::uint64_t updated = 0;
  std::uint64_t skipped = 0;
  std::vector<std::string> errors;
};

// Where the rows go. Every failure text is the one the command answers with.
class DeviceCsvImportTarget {
 public:
  virtual ~DeviceCsvImportTarget() = default;
  // Opens the transaction the whole import runs in.
  virtual Status begin() = 0;
  // Inserts or updates one device: true when it inserted. A failure undoes only this row.
  virtual Result<bool> import_row(const PreparedDeviceRow& row) = 0;
  // Whether the transaction is still open. The database may roll it back by itself when a
  // statement fails (a full disk, an I/O error); rows after that would be kept on their own.
  virtual bool in_transaction() = 0;
  // Commits; on failure rolls back what is still open and answers why.
  virtual Status commit() = 0;
};

// Fails as a whole, before anything is written, with "CSV import missing required header:
// hostname" or "... managementip" (checked in that order); fails with the target's text when
// the transaction cannot begin or commit, or when it ended by itself after a failed row.
// Every other problem skips its row with "Row {n} skipped: {why}", row 1 being the header.
Result<CsvImportSummary> run_device_csv_import(std::string_view csv_text,
                                               DeviceCsvImportTarget& target);

}  // namespace halvion
