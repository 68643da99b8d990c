// Single-row lookups of one to three plain values, for the statements each caller prepares
// itself (settings, existence checks, counts, host keys, Work Session status). Each maps the
// first row by position; no row is the outcome callers test with optional_row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/row_query.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_statement.h"

namespace halvion {

// Column 0 as text, for a statement without parameters (one with a parameter fails with
// "Wrong number of parameters passed to query. Got 0, needed 1" before it runs).
RowResult<std::string> query_single_text(SqliteStatement& statement);

// Column 0 as text.
RowResult<std::string> query_single_text_param(SqliteStatement& statement, const SqlParams& params);

// Columns 0, 1 and 2 as texts, in that order.
RowResult<std::array<std::string, 3>> query_three_texts(SqliteStatement& statement,
                                                        const SqlParams& params);

// Column 0 as a 64-bit integer.
RowResult<std::int64_t> query_single_integer(SqliteStatement& statement, const SqlParams& params);

// The mapping of a pragma table_info row: the column name (column 1).
Result<std::string> map_table_info_row(const SqliteStatement& row);

// The column names of `table` in the table's order. The name is bound as a parameter of
// the table-valued pragma, never spliced into the SQL.
Result<std::vector<std::string>> collect_table_info_rows(SqliteConnection& connection,
                                                         std::string_view table);

}  // namespace halvion
