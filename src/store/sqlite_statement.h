// One prepared SQLite statement: binding by position, stepping, and reading columns by
// position with typed getters. Every failure is a value carrying the text that follows
// "Inventory database error: " (the caller adds the prefix, see db_error.h): SQLite's own
// message for a failed call, or this layer's text for a column that does not fit the kind
// asked for.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

struct Utf8Error;

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&&) noexcept = default;
  SqliteStatement& operator=(SqliteStatement&&) noexcept = default;

  // Parameters are numbered from 1, as ?1, ?2 ... in the SQL text.
  // Always a text, the empty one too (whatever its view points at); NULL is bind_null.
  Status bind_text(int index, std::string_view value);
  Status bind_int64(int index, std::int64_t value);
  Status bind_double(int index, double value);
  Status bind_null(int index);
  int parameter_count() const;

  // Runs to the next row: true when a row is ready to read, false when the rows ran out.
  Result<bool> step();
  // Steps until done and answers the number of rows the statement changed.
  Result<std::int64_t> execute();
  // Makes the statement ready to run again; bindings stay.
  void reset();

  // Columns are numbered from 0. A value whose storage class does not fit the kind fails
  // with "Invalid column type {class} at index: {i}, name: {name}"; a position past the
  // row with "Invalid column index: {i}".
  int column_count() const;
  Result<std::string> column_text(int index) const;
  Result<std::optional<std::string>> column_optional_text(int index) const;
  // The same checks and failures as column_text, without the copy: the view is valid until
  // the next step or reset.
  Result<std::string_view> column_text_view(int index) const;
  Result<std::optional<std::string_view>> column_optional_text_view(int index) const;
  // Views of the text columns `indexes`, in that order, into `views` (one per index), with
  // the checks and failures of column_text_view: the first column that fails is the one
  // reported. One call for a row's texts instead of a result for each.
  Status column_text_views(std::span<const int> indexes,
                           std::span<std::string_view* const> views) const;
  // The same checks and failures as column_text, the text assigned to `into`, whose storage a
  // caller reading many rows reuses.
  Status column_text_into(int index, std::string& into) const;
  Result<std::int64_t> column_int64(int index) const;
  Result<std::optional<std::int64_t>> column_optional_int64(int index) const;
  // An INTEGER from 0 to 65535; others fail with "Integer {v} out of range at index {i}".
  Result<std::uint16_t> column_port(int index) const;
  // NULL, REAL or INTEGER (converted to a float).
  Result<std::optional<double>> column_optional_double(int index) const;
  // An INTEGER; any value but 0 is true.
  Result<bool> column_flag(int index) const;

  sqlite3_stmt* raw() const { return statement_.get(); }

 private:
  friend class SqliteConnection;
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  SqliteStatement(sqlite3* connection, sqlite3_stmt* statement)
      : connection_(connection), statement_(statement) {}

  Error last_error() const;
  Status check_bind(int code) const;
  // The storage class of the column, or the column-index failure.
  Result<int> column_class(int index) const;
  Error column_type_error(int index, int storage_class) const;
  // The failure of a column that is not a text: past the row, or of another storage class.
  Error not_text_error(int index) const;
  Error conversion_error(int index, const Utf8Error& bad) const;
  Result<std::string_view> read_text_view(int index) const;
  // The text of a column known to be a text, unchecked.
  std::string_view raw_text(int index) const;
  Result<std::string> read_text(int index) const;

  sqlite3* connection_;  // not owned: the statement never outlives its connection
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace halvion
