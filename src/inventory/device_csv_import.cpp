#include "inventory/device_csv_import.h"

#include <string>
#include <utility>

#include "inventory/csv_header_index.h"
#include "inventory/csv_reader.h"
#include "inventory/device_csv_row.h"
#include "inventory/device_upsert.h"
#include "store/db_error.h"

namespace halvion {
namespace {

void skip_row(InventoryCsvImportResult& result, std::size_t row_number, std::string_view why) {
  ++result.skipped;
  if (result.errors.size() < kMaxCsvImportMessages) {
    result.errors.push_back("Row " + std::to_string(row_number) + " skipped: " + std::string(why));
  }
}

Status commit_or_roll_back(SqliteConnection& connection) {
  Status committed = connection.execute_batch("COMMIT");
  if (committed.ok()) return committed;
  // A busy commit leaves the transaction open; other failures may have ended it already.
  if (connection.in_transaction()) (void)connection.execute_batch("ROLLBACK");
  return inventory_db_error(std::move(committed).take_error());
}

}  // namespace

Result<InventoryCsvImportResult> import_devices_csv(SqliteConnection& connection,
                                                    std::string_view csv_text) {
  CsvReader reader(csv_text);
  if (!reader.header_status().ok()) {
    return inventory_db_error(make_error(reader.header_status().error()));
  }
  const CsvHeaderIndex index = build_csv_header_index(reader.header());
  for (const char* required : {"hostname", "managementip"}) {
    if (!index.contains(required)) {
      return make_error(std::string("CSV import missing required header: ") + required);
    }
  }

  // Prepared once for all rows: preparing the statements anew for each row took about two
  // thirds of a large import.
  ASSIGN_OR_RETURN(DeviceUpsert upsert, DeviceUpsert::prepare(connection));
  RETURN_IF_ERROR(with_inventory_db_error(connection.execute_batch("BEGIN DEFERRED")));
  InventoryCsvImportResult result;
  // Row numbers count every record the reader gives, readable or not; the header is row 1.
  std::size_t row_number = 1;
  while (auto record = reader.next_record()) {
    ++row_number;
    if (!record->ok()) {
      skip_row(result, row_number, record->error());
      continue;
    }
    Result<PreparedDeviceRow> row = prepare_csv_device_row(record->value(), index);
    if (!row.ok()) {
      skip_row(result, row_number, row.error());
      continue;
    }
    Result<bool> inserted = upsert.import_row(*row);
    if (!inserted.ok()) {
      if (!connection.in_transaction()) return std::move(inserted).take_error();
      skip_row(result, row_number, inserted.error());
      continue;
    }
    ++(*inserted ? result.inserted : result.updated);
  }
  RETURN_IF_ERROR(commit_or_roll_back(connection));
  return result;
}

}  // namespace halvion
