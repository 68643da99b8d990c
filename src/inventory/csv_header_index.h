// Finding the columns of an imported CSV file by name, whatever spelling the file's header
// uses: 'Management IP', 'management_ip', 'MANAGEMENT-IP' and 'managementIp' all name the
// column "managementip".
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "inventory/csv_reader.h"

namespace halvion {

// Normalized header name -> column position.
using CsvHeaderIndex = std::map<std::string, std::size_t, std::less<>>;

// The header without any Unicode white space, "-" or "_" anywhere, every other character
// replaced by its Unicode lower-case mapping.
std::string normalize_csv_header(std::string_view header);

// Each header trimmed and normalized, in order; when two headers normalize to the same name,
// the later column wins.
CsvHeaderIndex build_csv_header_index(const CsvRecord& header);

// The trimmed cell under a normalized name; empty when the file has no such column, the
// record has no such cell, or the cell is empty.
std::string_view csv_import_field(const CsvRecord& record, const CsvHeaderIndex& index,
                                  std::string_view name);

// That cell, or `fallback` when it is empty.
std::string_view csv_import_field_or_default(const CsvRecord& record, const CsvHeaderIndex& index,
                                             std::string_view name, std::string_view fallback);

}  // namespace halvion
