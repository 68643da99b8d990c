// Turning one record of an imported CSV device list into the values the inventory saves,
// with the defaults an import gives to empty or missing cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "inventory/csv_header_index.h"
#include "inventory/csv_reader.h"
#include "inventory/prepared_device_row.h"

namespace halvion {

// A non-empty port cell: an optional "+", then only the digits 0 to 9, at most 65535
// (leading zeros allowed). Fails with "Connection port must be a number: {cell}" or, for
// the value 0, "Connection port must be greater than zero.".
Result<std::uint16_t> parse_csv_port_cell(std::string_view cell);

// The device of one record, or why the row is skipped: "missing hostname.", "missing
// management IP.", or the protocol's or the port's text (checked in that order).
Result<PreparedDeviceRow> prepare_csv_device_row(const CsvRecord& record,
                                                 const CsvHeaderIndex& index);

}  // namespace halvion
