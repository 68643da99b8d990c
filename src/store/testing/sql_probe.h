// Test support: short reads of a database through the statement layer, so that tests can
// state what a file holds in a line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "store/sqlite_connection.h"

namespace halvion::testing {

// Every row of `sql` with its columns joined by "|" (NULL written as "NULL"). Throws on a
// failure, which fails the test that asked.
inline std::vector<std::string> rows(SqliteConnection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql);
  if (!statement.ok()) throw std::runtime_error(sql + ": " + statement.error());
  std::vector<std::string> result;
  while (true) {
    auto has_row = statement->step();
    if (!has_row.ok()) throw std::runtime_error(sql + ": " + has_row.error());
    if (!*has_row) break;
    std::string line;
    for (int i = 0; i < statement->column_count(); ++i) {
      if (i > 0) line += "|";
      const auto* text = sqlite3_column_text(statement->raw(), i);
      line += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    result.push_back(std::move(line));
  }
  return result;
}

// The one value of a one-row, one-column query.
inline std::string value(SqliteConnection& connection, const std::string& sql) {
  const std::vector<std::string> all = rows(connection, sql);
  if (all.size() != 1) throw std::runtime_error(sql + ": expected one row");
  return all.front();
}

inline void run(SqliteConnection& connection, const std::string& sql) {
  if (Status done = connection.execute_batch(sql.c_str()); !done.ok()) {
    throw std::runtime_error(sql + ": " + done.error());
  }
}

}  // namespace halvion::testing
