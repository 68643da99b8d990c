/*
 * Turns a CSV header into a map from normalized name to column, then fetches cells through that
 * map. Lookups compare exactly, so callers pass names already normalized. The returned views point
 * into the record or the fallback, which must outlive them.
 */
#include "inventory/csv_header_index.h"

#include "base/unicode_text.h"

namespace halvion {

std::string normalize_csv_header(std::string_view header) {
  std::string kept;
  kept.reserve(header.size());
  for (std::size_t pos = 0; pos < header.size();) {
    const Utf8Char c = decode_utf8_char(header, pos);
    // Bytes that do not decode as a character are kept, so they still tell two headers apart.
    const bool dropped = c.valid && (is_unicode_whitespace(c.code) || c.code == U'-' || c.code == U'_');
    if (!dropped) kept.append(header.substr(pos, c.length));
    pos += c.length;
  }
  return to_unicode_lowercase(kept);
}

CsvHeaderIndex build_csv_header_index(const CsvRecord& header) {
  CsvHeaderIndex index;
  for (std::size_t column = 0; column < header.size(); ++column) {
    // For "Host Name,host_name" both columns give "hostname", and the map ends up holding 1.
    index.insert_or_assign(normalize_csv_header(trim_unicode_whitespace(header[column])), column);
  }
  return index;
}

std::string_view csv_import_field(const CsvRecord& record, const CsvHeaderIndex& index,
                                  std::string_view name) {
  const auto found = index.find(name);
  if (found == index.end() || found->second >= record.size()) return {};
  return trim_unicode_whitespace(record[found->second]);
}

std::string_view csv_import_field_or_default(const CsvRecord& record, const CsvHeaderIndex& index,
                                             std::string_view name, std::string_view fallback) {
  const std::string_view value = csv_import_field(record, index, name);
  return value.empty() ? fallback : value;
}

}  // namespace halvion
