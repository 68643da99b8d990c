#include "inventory/device_csv_import.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "inventory/csv_header_index.h"
#include "inventory/csv_reader.h"
#include "inventory/device_csv_row.h"
#include "inventory/device_upsert.h"
#include "store/db_error.h"

namespace halvion {
namespace {

// The cells that name or reach a device: a line break in one of them can only have come from
// a quoted field that ran on into later rows.
constexpr std::array<std::string_view, 4> kSingleLineCells = {"id", "hostname", "managementip",
                                                              "credentialid"};

// `rows` counts the record's own row and the later rows it took.
void skip_rows(InventoryCsvImportResult& result, std::size_t rows, std::string message) {
  result.skipped += rows;
  if (result.errors.size() < kMaxCsvImportMessages) result.errors.push_back(std::move(message));
}

void skip_row(InventoryCsvImportResult& result, std::size_t row_number, std::string_view why,
              std::size_t rows = 1) {
  skip_rows(result, rows, "Row " + std::to_string(row_number) + " skipped: " + std::string(why));
}

// A quoted field across line breaks is legal (a location on two lines), but a stray quote that
// a quote of some later row closes reads just the same, with the rows in between inside it.
// The record is taken for that when the closing quote stands inside text, when the record has
// the wrong length, or when a line break landed in a cell that names or reaches the device.
bool took_later_rows(const CsvRecordSpan& span, const Result<CsvRecord>& record,
                     const CsvHeaderIndex& index) {
  if (span.quote_never_closed || span.multiline_quote_closed_on == 0) return false;
  if (span.multiline_quote_closed_inside_text || !record.ok()) return true;
  return std::ranges::any_of(kSingleLineCells, [&](std::string_view name) {
    return csv_import_field(*record, index, name).find_first_of("\r\n") != std::string_view::npos;
  });
}

std::string later_rows_message(std::size_t row_number, const CsvRecordSpan& span) {
  const std::size_t first = row_number + 1;
  const std::size_t last = row_number + span.later_rows;
  const std::string taken =
      first == last ? "row " + std::to_string(first) + " was"
                    : "rows " + std::to_string(first) + " to " + std::to_string(last) + " were";
  return "Row " + std::to_string(row_number) + ": a quote opened here closes on line " +
         std::to_string(span.multiline_quote_closed_on) + "; " + taken + " read into it";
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
  // The write lock at the start: a transaction that first reads and then writes cannot wait
  // for another writer, and would fail at once with "database is locked".
  RETURN_IF_ERROR(with_inventory_db_error(connection.execute_batch("BEGIN IMMEDIATE")));
  InventoryCsvImportResult result;
  // Row numbers count every record the reader gives, readable or not, and the rows a stray
  // quote took into one; the header is row 1.
  std::size_t next_row_number = 2;
  while (auto record = reader.next_record()) {
    const std::size_t row_number = next_row_number++;
    const CsvRecordSpan& span = reader.last_record_span();
    if (took_later_rows(span, *record, index)) {
      next_row_number += span.later_rows;
      skip_rows(result, 1 + span.later_rows, later_rows_message(row_number, span));
      continue;
    }
    if (!record->ok()) {
      // A quote never closed took the rest of the file: those rows are skipped with it.
      skip_row(result, row_number, record->error(), 1 + span.later_rows);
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
