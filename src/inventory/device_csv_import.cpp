#include "inventory/device_csv_import.h"

#include <utility>

#include "inventory/csv_header_index.h"
#include "inventory/csv_reader.h"
#include "inventory/device_csv_row.h"

namespace halvion {
namespace {

void skip_row(CsvImportSummary& summary, std::size_t row_number, std::string_view why) {
  ++summary.skipped;
  if (summary.errors.size() < kMaxCsvImportMessages) {
    summary.errors.push_back("Row " + std::to_string(row_number) + " skipped: " + std::string(why));
  }
}

}  // namespace

Result<CsvImportSummary> run_device_csv_import(std::string_view csv_text,
                                               DeviceCsvImportTarget& target) {
  CsvReader reader(csv_text);
  const CsvHeaderIndex index = build_csv_header_index(reader.header());
  for (const char* required : {"hostname", "managementip"}) {
    if (!index.contains(required)) {
      return make_error(std::string("CSV import missing required header: ") + required);
    }
  }

  RETURN_IF_ERROR(target.begin());
  CsvImportSummary summary;
  // Row numbers count every record the reader gives, readable or not; the header is row 1.
  std::size_t row_number = 1;
  while (auto record = reader.next_record()) {
    ++row_number;
    if (!record->ok()) {
      skip_row(summary, row_number, record->error());
      continue;
    }
    Result<PreparedDeviceRow> row = prepare_csv_device_row(record->value(), index);
    if (!row.ok()) {
      skip_row(summary, row_number, row.error());
      continue;
    }
    Result<bool> inserted = target.import_row(*row);
    if (!inserted.ok()) {
      // With the transaction gone, later rows would be kept one by one while the commit
      // fails, so the import stops here and nothing of it remains.
      if (!target.in_transaction()) return std::move(inserted).take_error();
      skip_row(summary, row_number, inserted.error());
      continue;
    }
    ++(*inserted ? summary.inserted : summary.updated);
  }
  RETURN_IF_ERROR(target.commit());
  return summary;
}

}  // namespace halvion
