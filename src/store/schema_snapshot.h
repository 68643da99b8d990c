// What a database holds of the layout, read in one statement: its tables and indexes by
// name and the columns of every table. The set-up consults it instead of asking SQLite
// object by object, which would cost a statement for each of its ~65 checks.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

class SchemaSnapshot {
 public:
  // Fails with SQLite's message ("file is not a database", for one).
  static Result<SchemaSnapshot> read(SqliteConnection& connection);

  // Object names compare as SQLite compares them: ASCII letters in either case.
  bool has_object(std::string_view type, std::string_view name) const;
  void add_object(std::string_view type, std::string_view name);

  // Column names compare exactly, letter case included.
  bool has_column(std::string_view table, std::string_view column) const;
  void add_column(std::string_view table, std::string_view column);

 private:
  std::set<std::pair<std::string, std::string>> objects_;     // type, folded name
  std::map<std::string, std::vector<std::string>> columns_;  // folded table name
};

}  // namespace halvion
