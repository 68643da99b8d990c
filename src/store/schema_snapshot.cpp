/*
 * Loads the names of a database's tables, indexes and columns with one query, then answers lookups
 * from memory. The copy does not follow later changes, so code that creates an object or a column
 * must add it here too.
 */
#include "store/schema_snapshot.h"

#include <algorithm>

namespace halvion {

namespace {

// Changes only A to Z, so "Devices" and "devices" share one key while other bytes, such as those
// of UTF-8 letters, stay as they are.
std::string fold_case(std::string_view name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return folded;
}

}  // namespace

Result<SchemaSnapshot> SchemaSnapshot::read(SqliteConnection& connection) {
  // The LEFT JOIN keeps indexes, which have no columns to join, as rows with a NULL column name.
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("SELECT m.type, m.name, c.name FROM sqlite_master AS m "
                                      "LEFT JOIN pragma_table_info(m.name) AS c ON m.type = 'table' "
                                      "WHERE m.type IN ('table', 'index')"));
  SchemaSnapshot snapshot;
  while (true) {
    ASSIGN_OR_RETURN(const bool has_row, statement.step());
    if (!has_row) break;
    ASSIGN_OR_RETURN(const std::string type, statement.column_text(0));
    ASSIGN_OR_RETURN(const std::string name, statement.column_text(1));
    ASSIGN_OR_RETURN(const std::optional<std::string> column, statement.column_optional_text(2));
    // A table with three columns arrives as three rows; the set keeps one entry for it.
    snapshot.add_object(type, name);
    if (column) snapshot.add_column(name, *column);
  }
  return snapshot;
}

bool SchemaSnapshot::has_object(std::string_view type, std::string_view name) const {
  return objects_.count({std::string(type), fold_case(name)}) > 0;
}

void SchemaSnapshot::add_object(std::string_view type, std::string_view name) {
  objects_.emplace(std::string(type), fold_case(name));
}

bool SchemaSnapshot::has_column(std::string_view table, std::string_view column) const {
  const auto found = columns_.find(fold_case(table));
  // For an unknown table every column counts as missing.
  if (found == columns_.end()) return false;
  return std::find(found->second.begin(), found->second.end(), column) != found->second.end();
}

void SchemaSnapshot::add_column(std::string_view table, std::string_view column) {
  columns_[fold_case(table)].emplace_back(column);
}

}  // namespace halvion
