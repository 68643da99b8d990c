/*
 * Builds row ids from a table's prefix and the clock in nanoseconds, checking candidates against
 * the database. generate_row_id only reads the clock; generate_row_id_at does the work for a given
 * time, with find_free_identifier calling back into its query.
 */
#include "worksessions/row_id.h"

#include "app/free_identifier.h"
#include "store/db_error.h"
#include "store/row_query.h"

namespace halvion {

Result<std::string> generate_row_id(SqliteConnection& connection, const RowIdTable& table) {
  return generate_row_id_at(connection, table, std::chrono::system_clock::now());
}

Result<std::int64_t> nanoseconds_since_1970(std::chrono::system_clock::time_point now) {
  const std::int64_t since_1970 =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // A negative count would put a second hyphen into the id: -5 would give "{prefix}--5".
  if (since_1970 < 0) {
    return make_error("System clock error: the clock reads " + std::to_string(-since_1970) +
                      " ns before 1970-01-01T00:00:00Z");
  }
  return since_1970;
}

Result<std::string> generate_row_id_at(SqliteConnection& connection, const RowIdTable& table,
                                       std::chrono::system_clock::time_point now) {
  ASSIGN_OR_RETURN(const std::int64_t since_1970, nanoseconds_since_1970(now));
  ASSIGN_OR_RETURN(SqliteStatement exists,
                   with_inventory_db_error(connection.prepare(table.exists_sql)));
  const std::string base = std::string(table.prefix) + "-" + std::to_string(since_1970);
  return find_free_identifier(
      base,
      [&](const std::string& candidate) -> Result<bool> {
        RowResult<std::int64_t> found = query_one_row(
            exists, {candidate}, [](const SqliteStatement& row) { return row.column_int64(0); });
        // No row means the candidate is free and a row means it is taken, whatever its value; a
        // failed query is returned as an error, not taken for either.
        if (found.is_no_row()) return false;
        if (!found.ok()) return inventory_db_error(std::move(found).take_error());
        return true;
      },
      std::string("Could not generate a unique ") + table.prefix + " id.");
}

}  // namespace halvion
