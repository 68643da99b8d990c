// The two ways every read of the database runs: map the first row of a statement, or map all
// of its rows in order. A row mapping is any callable taking the statement positioned on a
// row and answering Result<T>; it reads columns by position with the statement's typed
// getters. "No row" is a kind of outcome of its own so that callers can tell an empty result
// from a failure (optional_row). Failure texts are those that follow
// "Inventory database error: "; the caller adds the prefix (db_error.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "store/sqlite_statement.h"

namespace halvion {

inline constexpr char kNoRowMessage[] = "Query returned no rows";

// One positional parameter value: text, integer, float or NULL. Text is viewed, not
// copied: the value it views must outlive the query call.
class SqlParam {
 public:
  SqlParam(std::nullptr_t) : value_(std::monostate{}) {}  // NOLINT: implicit by design
  SqlParam(std::string_view text) : value_(text) {}       // NOLINT
  SqlParam(const std::string& text) : value_(std::string_view(text)) {}  // NOLINT
  SqlParam(const char* text) : value_(std::string_view(text)) {}         // NOLINT
  SqlParam(int number) : value_(static_cast<std::int64_t>(number)) {}    // NOLINT
  SqlParam(std::int64_t number) : value_(number) {}                      // NOLINT
  SqlParam(double number) : value_(number) {}                            // NOLINT

  Status bind_to(SqliteStatement& statement, int index) const;

 private:
  std::variant<std::monostate, std::string_view, std::int64_t, double> value_;
};

using SqlParams = std::vector<SqlParam>;

// Binds `params` to ?1, ?2 ... The count must equal the statement's: with too many values
// the failure reports the statement's count plus one as the number got (binding stops
// there), with too few the number given. Nothing runs in either case.
Status bind_query_params(SqliteStatement& statement, const SqlParams& params);

// The outcome of a single-row query: the mapped value, no row, or a failure.
template <typename T>
class [[nodiscard]] RowResult {
 public:
  RowResult(T value) : result_(std::move(value)) {}  // NOLINT: implicit by design
  RowResult(Error error) : result_(std::move(error)) {}  // NOLINT
  static RowResult no_row() { return RowResult(make_error(kNoRowMessage), true); }

  bool ok() const { return result_.ok(); }
  bool is_no_row() const { return no_row_; }
  const T& value() const& { return result_.value(); }
  T& value() & { return result_.value(); }
  T&& value() && { return std::move(result_).value(); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  // "Query returned no rows" for no row: a caller that needs the row reports it as is.
  const std::string& error() const& { return result_.error(); }
  Error take_error() && { return std::move(result_).take_error(); }
  Result<T> to_result() && { return std::move(result_); }

 private:
  RowResult(Error error, bool no_row) : result_(std::move(error)), no_row_(no_row) {}
  Result<T> result_;
  bool no_row_ = false;
};

// The value of the first row mapped by `map`. Rows after the first are never stepped to;
// the statement is reset whatever the outcome.
// Resets a statement when the scope ends, whatever the outcome, so that it can run again.
struct ResetStatementOnExit {
  SqliteStatement& statement;
  ~ResetStatementOnExit() { statement.reset(); }
};

template <typename Mapping>
auto query_one_row(SqliteStatement& statement, const SqlParams& params, Mapping&& map)
    -> RowResult<typename decltype(map(statement))::value_type> {
  using T = typename decltype(map(statement))::value_type;
  ResetStatementOnExit reset_on_exit{statement};
  if (Status bound = bind_query_params(statement, params); !bound.ok()) {
    return std::move(bound).take_error();
  }
  Result<bool> has_row = statement.step();
  if (!has_row.ok()) return std::move(has_row).take_error();
  if (!*has_row) return RowResult<T>::no_row();
  Result<T> mapped = map(statement);
  if (!mapped.ok()) return std::move(mapped).take_error();
  return std::move(mapped).value();
}

// No row becomes absent; a value and every other failure pass through unchanged.
template <typename T>
Result<std::optional<T>> optional_row(RowResult<T> outcome) {
  if (outcome.is_no_row()) return std::optional<T>();
  if (!outcome.ok()) return std::move(outcome).take_error();
  return std::optional<T>(std::move(outcome).value());
}

// Every row mapped by `map`, in the order SQLite returns them. The first failure, of a step
// or a mapping, is the result; nothing gathered before it is returned.
template <typename Mapping>
auto collect_rows(SqliteStatement& statement, const SqlParams& params, Mapping&& map)
    -> Result<std::vector<typename decltype(map(statement))::value_type>> {
  using T = typename decltype(map(statement))::value_type;
  ResetStatementOnExit reset_on_exit{statement};
  RETURN_IF_ERROR(bind_query_params(statement, params));
  std::vector<T> rows;
  while (true) {
    ASSIGN_OR_RETURN(const bool has_row, statement.step());
    if (!has_row) break;
    ASSIGN_OR_RETURN(T row, map(statement));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Prepares the constant `sql` on `connection` and runs query_one_row / collect_rows on it.
// A failed prepare is a failure like any other (never no row).
template <typename Connection, typename Mapping>
auto query_one_row_sql(Connection& connection, std::string_view sql, const SqlParams& params,
                       Mapping&& map)
    -> RowResult<typename decltype(map(std::declval<SqliteStatement&>()))::value_type> {
  auto statement = connection.prepare(sql);
  if (!statement.ok()) return std::move(statement).take_error();
  return query_one_row(*statement, params, std::forward<Mapping>(map));
}

template <typename Connection, typename Mapping>
auto collect_rows_sql(Connection& connection, std::string_view sql, const SqlParams& params,
                      Mapping&& map)
    -> Result<std::vector<typename decltype(map(std::declval<SqliteStatement&>()))::value_type>> {
  ASSIGN_OR_RETURN(SqliteStatement statement, connection.prepare(sql));
  return collect_rows(statement, params, std::forward<Mapping>(map));
}

// Binds `params` to a prepared statement and runs it to the end: the number of rows it
// changed (inserted, updated or deleted), or the failure of either step. The statement is
// reset afterwards, ready to run again.
inline Result<std::int64_t> execute_statement(SqliteStatement& statement, const SqlParams& params) {
  ResetStatementOnExit reset_on_exit{statement};
  RETURN_IF_ERROR(bind_query_params(statement, params));
  return statement.execute();
}

// The same for the constant `sql`, prepared for this one run.
template <typename Connection>
Result<std::int64_t> execute_sql(Connection& connection, std::string_view sql,
                                 const SqlParams& params) {
  ASSIGN_OR_RETURN(SqliteStatement statement, connection.prepare(sql));
  return execute_statement(statement, params);
}

}  // namespace halvion
