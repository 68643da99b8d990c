/*
 * Turns the row a prepared statement yields into plain values by column position, so the order of
 * the caller's SELECT list is the contract, and lists a table's column names through the same kind
 * of row mapping.
 */
#include "store/value_lookups.h"


namespace halvion {

namespace {

Result<std::string> first_text(const SqliteStatement& row) { return row.column_text(0); }

}  // namespace

RowResult<std::string> query_single_text(SqliteStatement& statement) {
  return query_one_row(statement, {}, first_text);
}

RowResult<std::string> query_single_text_param(SqliteStatement& statement,
                                               const SqlParams& params) {
  return query_one_row(statement, params, first_text);
}

RowResult<std::array<std::string, 3>> query_three_texts(SqliteStatement& statement,
                                                        const SqlParams& params) {
  return query_one_row(statement, params,
                       [](const SqliteStatement& row) -> Result<std::array<std::string, 3>> {
                         // The first column that cannot be read ends the mapping with its error,
                         // so the array is built only from three good texts.
                         ASSIGN_OR_RETURN(std::string first, row.column_text(0));
                         ASSIGN_OR_RETURN(std::string second, row.column_text(1));
                         ASSIGN_OR_RETURN(std::string third, row.column_text(2));
                         return std::array<std::string, 3>{std::move(first), std::move(second),
                                                           std::move(third)};
                       });
}

RowResult<std::int64_t> query_single_integer(SqliteStatement& statement, const SqlParams& params) {
  return query_one_row(statement, params,
                       [](const SqliteStatement& row) { return row.column_int64(0); });
}

// SQLite gives cid, name, type and so on in a table_info row; index 0 would give the column's
// number.
Result<std::string> map_table_info_row(const SqliteStatement& row) { return row.column_text(1); }

Result<std::vector<std::string>> collect_table_info_rows(SqliteConnection& connection,
                                                         std::string_view table) {
  // SQLite answers an unknown table name with no rows here, so the result is then an empty list
  // and not an error.
  return collect_rows_sql(connection, "SELECT * FROM pragma_table_info(?1)", {table},
                          map_table_info_row);
}

}  // namespace halvion
