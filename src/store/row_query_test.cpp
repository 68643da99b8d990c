/*
 * Runs the query helpers against a real SQLite database and checks both their values and their
 * exact failure texts. Statements are prepared once and often run several times, which also shows
 * that each helper resets the statement it was given, after a failure as well as after a success.
 * Mapping failures are provoked with blobs read as text, step failures with SQL that fails while
 * running. Two tests create a table named t, so they rely on each test having a database of its
 * own.
 */
#include "store/row_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/db_error.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "store/value_lookups.h"

namespace halvion {
namespace {

using testing::run;

using RowQuery = testing::InventoryDatabaseTest;

// The SQL must prepare: EXPECT_TRUE records a failure but does not stop the function, and the
// value is taken on the next line regardless.
SqliteStatement prepared(SqliteConnection& db, const char* sql) {
  auto statement = db.prepare(sql);
  EXPECT_TRUE(statement.ok()) << statement.error();
  return std::move(statement).value();
}

// The row mapping handed to both helpers. It fails on a column that is not text, which is how the
// tests below get a failure out of a mapping.
Result<std::string> text_at_0(const SqliteStatement& row) { return row.column_text(0); }

TEST_F(RowQuery, AWrongParameterCountFailsBeforeAnythingRuns) {
  // The INSERTs end in RETURNING, so they yield a row the mapping could read and would leave a
  // stored row behind if they ran. In the third case the count got is 3, not 4, because binding
  // stops at the first value too many.
  struct Case {
    const char* sql;
    SqlParams params;
    const char* expected;
  } cases[] = {
      {"INSERT INTO app_settings (key, value) VALUES (?1, 'v') RETURNING key", {},
       "Wrong number of parameters passed to query. Got 0, needed 1"},
      {"INSERT INTO app_settings (key, value) VALUES (?1, 'v') RETURNING key", {"a", "b"},
       "Wrong number of parameters passed to query. Got 2, needed 1"},
      {"INSERT INTO app_settings (key, value) VALUES (?1, ?2) RETURNING key", {"a", "b", "c", "d"},
       "Wrong number of parameters passed to query. Got 3, needed 2"},
      {"INSERT INTO app_settings (key, value) VALUES (?1, ?2) RETURNING key", {"a"},
       "Wrong number of parameters passed to query. Got 1, needed 2"},
      {"SELECT 1", {"a"}, "Wrong number of parameters passed to query. Got 1, needed 0"},
  };
  // Each helper gets its own statement, so bindings made for the first cannot affect the second.
  for (const Case& c : cases) {
    SqliteStatement one = prepared(db(), c.sql);
    EXPECT_EQ(query_one_row(one, c.params, text_at_0).error(), c.expected) << c.sql;
    SqliteStatement list = prepared(db(), c.sql);
    EXPECT_EQ(collect_rows(list, c.params, text_at_0).error(), c.expected) << c.sql;
  }
  // Each INSERT above would have stored the value 'v' or one of these keys, so a count of 0 shows
  // that none of them ran.
  EXPECT_EQ(testing::value(db(), "SELECT COUNT(*) FROM app_settings WHERE value = 'v' OR key IN ('a', 'b', 'c')"), "0");

  SqliteStatement with_parameter = prepared(db(), "SELECT value FROM app_settings WHERE key = ?1");
  EXPECT_EQ(query_single_text(with_parameter).error(),
            "Wrong number of parameters passed to query. Got 0, needed 1");
}

TEST_F(RowQuery, ExecuteAnswersTheChangedRowsOrTheFailure) {
  const char* insert = "INSERT INTO app_settings (key, value) VALUES (?1, ?2)";
  EXPECT_EQ(execute_sql(db(), insert, {"k1", "v"}).value(), 1);
  EXPECT_EQ(execute_sql(db(), insert, {"k2", "v"}).value(), 1);
  // Both rows inserted above hold 'v', so the count is 2: rows changed, not statements run.
  EXPECT_EQ(execute_sql(db(), "UPDATE app_settings SET value = 'w' WHERE value = ?1", {"v"}).value(), 2);
  // Matching no row is a success that answers 0, not a failure.
  EXPECT_EQ(execute_sql(db(), "DELETE FROM app_settings WHERE key = ?1", {"none"}).value(), 0);
  // k1 is still there, since the UPDATE changed only its value. The text is SQLite's own, without
  // the inventory prefix.
  EXPECT_EQ(execute_sql(db(), insert, {"k1", "v"}).error(), "UNIQUE constraint failed: app_settings.key");
  EXPECT_EQ(execute_sql(db(), insert, {"k3"}).error(),
            "Wrong number of parameters passed to query. Got 1, needed 2");
  // This one fails while being prepared, before any binding, and reaches the caller the same way.
  EXPECT_EQ(execute_sql(db(), "UPDATE nowhere SET a = 1", {}).error(), "no such table: nowhere");
}

TEST_F(RowQuery, NoRowIsAnOutcomeOfItsOwn) {
  SqliteStatement statement = prepared(db(), "SELECT value FROM app_settings WHERE key = ?1");

  RowResult<std::string> missing = query_single_text_param(statement, {"nothing-here"});
  EXPECT_TRUE(missing.is_no_row());
  EXPECT_EQ(missing.error(), "Query returned no rows");
  EXPECT_EQ(inventory_db_error(std::move(missing).take_error()).message,
            "Inventory database error: Query returned no rows");

  auto absent = optional_row(query_single_text_param(statement, {"nothing-here"}));
  ASSERT_TRUE(absent.ok()) << absent.error();
  EXPECT_FALSE(absent->has_value());

  // The set-up stores inventory_seeded as '1', so this row is expected without an insert here.
  auto present = optional_row(query_single_text_param(statement, {"inventory_seeded"}));
  ASSERT_TRUE(present.ok()) << present.error();
  EXPECT_EQ(present->value(), "1");

  // Any other failure passes through optional_row as a failure.
  run(db(), "INSERT INTO app_settings (key, value) VALUES ('blob', x'00')");
  // SQLite keeps a blob a blob whatever type the column declares. The row is found and only its
  // mapping fails, so this must not count as no row.
  RowResult<std::string> bad = query_single_text_param(statement, {"blob"});
  EXPECT_FALSE(bad.is_no_row());
  auto still_bad = optional_row(std::move(bad));
  EXPECT_EQ(still_bad.error(), "Invalid column type Blob at index: 0, name: value");
}

TEST_F(RowQuery, OneRowTakesTheFirstAndLeavesTheStatementReadyAgain) {
  run(db(), "CREATE TABLE t (n INTEGER, s TEXT);"
            "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, x'ff');");
  SqliteStatement statement = prepared(db(), "SELECT s FROM t WHERE n >= ?1 ORDER BY n");
  // With 1 bound all three rows match; the blob in the last does no harm, because only the first
  // is mapped.
  EXPECT_EQ(*query_single_text_param(statement, {1}), "one");
  EXPECT_EQ(*query_single_text_param(statement, {2}), "two");  // rebinds after the reset
  // With 3 bound the blob row is the only match, so the mapping fails on it.
  EXPECT_EQ(query_single_text_param(statement, {3}).error(),
            "Invalid column type Blob at index: 0, name: s");
  EXPECT_EQ(*query_single_text_param(statement, {1}), "one");  // reset after a failure too

  SqliteStatement three = prepared(db(), "SELECT 'a', 'b', 'c', 7");
  auto texts = query_three_texts(three, {});
  ASSERT_TRUE(texts.ok()) << texts.error();
  EXPECT_EQ((*texts)[0] + (*texts)[1] + (*texts)[2], "abc");
  SqliteStatement count = prepared(db(), "SELECT COUNT(*) FROM t WHERE n > ?1");
  // Rows 2 and 3 are greater than 1, hence 2.
  EXPECT_EQ(*query_single_integer(count, {1}), 2);
}

TEST_F(RowQuery, AListIsAllOrNothing) {
  run(db(), "CREATE TABLE t (n INTEGER, s TEXT);"
            "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, x'ff'), (4, 'four');");
  SqliteStatement statement = prepared(db(), "SELECT s FROM t WHERE n <= ?1 ORDER BY n");

  auto two = collect_rows(statement, {2}, text_at_0);
  ASSERT_TRUE(two.ok()) << two.error();
  EXPECT_EQ(*two, (std::vector<std::string>{"one", "two"}));

  // 'one' and 'two' are mapped before the blob in row 3 fails. They are dropped, and row 4 is not
  // reached.
  EXPECT_EQ(collect_rows(statement, {4}, text_at_0).error(),
            "Invalid column type Blob at index: 0, name: s");

  // No match gives an empty list and a success, where a single-row query would answer no row. It
  // also shows that the statement runs again after the failure above.
  auto none = collect_rows(statement, {0}, text_at_0);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());

  // A failure while stepping ends the list the same way.
  SqliteStatement overflow = prepared(db(), "SELECT CASE WHEN n < 3 THEN 'x' ELSE abs(-9223372036854775807 - 1) END FROM t ORDER BY n");
  // The smallest 64-bit integer has no positive counterpart that fits, so abs makes the step
  // itself fail, not the mapping.
  EXPECT_EQ(collect_rows(overflow, {}, text_at_0).error(), "integer overflow");
}

TEST_F(RowQuery, ParametersBindTheirKinds) {
  SqliteStatement statement = prepared(db(), "SELECT typeof(?1) || ',' || typeof(?2) || ',' || typeof(?3) || ',' || typeof(?4)");
  // typeof names the storage class SQLite received: the int 5 arrives as a 64-bit integer, 2.5 as
  // a real and nullptr as NULL. The order of the answers also shows that values go to ?1 to ?4 by
  // position.
  EXPECT_EQ(*query_single_text_param(statement, {"x", 5, 2.5, nullptr}), "text,integer,real,null");
}

TEST_F(RowQuery, TableInfoListsColumnNamesAndTakesTheNameAsAValue) {
  auto columns = collect_table_info_rows(db(), "app_settings");
  ASSERT_TRUE(columns.ok()) << columns.error();
  EXPECT_EQ(*columns, (std::vector<std::string>{"key", "value"}));

  // Bound as a value, the whole string is one table name that matches nothing, so the list is
  // empty. Spliced into the SQL text, it could end the statement and drop devices, which the count
  // below rules out.
  auto hostile = collect_table_info_rows(db(), "app_settings); DROP TABLE devices; --");
  ASSERT_TRUE(hostile.ok()) << hostile.error();
  EXPECT_TRUE(hostile->empty());
  EXPECT_EQ(testing::value(db(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'devices'"), "1");
}

}  // namespace
}  // namespace halvion
