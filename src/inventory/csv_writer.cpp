/*
 * Appends fields and records as CSV to a caller's string, quoting a field only when it holds a
 * comma, a quote or a line break.
 */
#include "inventory/csv_writer.h"

namespace halvion {

void append_csv_field(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    // Doubles an inner quote, so a"b is written as "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void append_csv_record(std::string& out, std::span<const std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) out.push_back(',');
    first = false;
    append_csv_field(out, field);
  }
  // Ends the last record too, so records can be appended one after another.
  out.push_back('\n');
}

void append_csv_record(std::string& out, std::initializer_list<std::string_view> fields) {
  append_csv_record(out, std::span<const std::string_view>(fields.begin(), fields.size()));
}

}  // namespace halvion
