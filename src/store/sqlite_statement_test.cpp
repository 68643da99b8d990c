/*
 * Runs real SQL against in-memory databases and compares what the statement layer answers, failure
 * texts included. The first test is a table: each case selects one value, steps to its row and
 * reads it through one getter, with shown turning value or failure into a string. The other two
 * follow bound values into SQLite and back, using the probe helpers or SQL's own quote function to
 * see what was stored. Expected messages are compared in full, so a change of wording in the
 * statement layer shows up here.
 */
#include "store/sqlite_statement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/sqlite_connection.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

// Each call gives a new, empty database that belongs to this connection alone and vanishes with
// it, so tests share no tables.
SqliteConnection memory_database() {
  auto connection = SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(connection.ok()) << connection.error();
  return std::move(connection).value();
}

// Shows a read as text: the value, "none" for an absent one, or "error: " and the failure.
template <typename T>
std::string shown(const Result<T>& read) {
  if (!read.ok()) return "error: " + read.error();
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    return std::string(*read);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return read->has_value() ? **read : "none";
  } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>> ||
                       std::is_same_v<T, std::optional<double>>) {
    // std::to_string writes a double with six decimals, hence "3.000000" and "0.650000" in the
    // expected texts.
    return read->has_value() ? std::to_string(**read) : "none";
  } else if constexpr (std::is_same_v<T, bool>) {
    return *read ? "true" : "false";
  } else {
    return std::to_string(*read);
  }
}

TEST(SqliteStatement, TypedColumnReadsAcceptOnlyTheirStorageClasses) {
  using Read = std::function<std::string(const SqliteStatement&)>;
  const Read text = [](const SqliteStatement& s) { return shown(s.column_text(0)); };
  const Read optional_text = [](const SqliteStatement& s) { return shown(s.column_optional_text(0)); };
  const Read int64 = [](const SqliteStatement& s) { return shown(s.column_int64(0)); };
  const Read optional_int64 = [](const SqliteStatement& s) { return shown(s.column_optional_int64(0)); };
  const Read port = [](const SqliteStatement& s) { return shown(s.column_port(0)); };
  const Read optional_double = [](const SqliteStatement& s) { return shown(s.column_optional_double(0)); };
  const Read flag = [](const SqliteStatement& s) { return shown(s.column_flag(0)); };
  // The cases select a single column, so index 1 is the first position outside the row.
  const Read past_the_row = [](const SqliteStatement& s) { return shown(s.column_text(1)); };
  // The view takes its own road to the same answers.
  const Read view = [](const SqliteStatement& s) { return shown(s.column_text_view(0)); };
  const Read view_past_the_row = [](const SqliteStatement& s) { return shown(s.column_text_view(1)); };
  const Read view_before_the_row = [](const SqliteStatement& s) { return shown(s.column_text_view(-1)); };

  // Two invalid texts show both UTF-8 failures. In 61 ff 62 the byte ff can never occur in UTF-8,
  // so one byte is invalid at index 1. In 61 e2 82 the byte e2 opens a three-byte sequence, but
  // the text ends after two of its bytes, so it is incomplete from index 1. The column alias, v or
  // label, is the name that type failures report.
  struct Case {
    const char* select;
    Read read;
    std::string expected;
  } cases[] = {
      {"SELECT 'abc' AS v", text, "abc"},
      {"SELECT '' AS v", text, ""},
      {"SELECT NULL AS v", text, "error: Invalid column type Null at index: 0, name: v"},
      {"SELECT 5 AS v", text, "error: Invalid column type Integer at index: 0, name: v"},
      {"SELECT x'41' AS label", text, "error: Invalid column type Blob at index: 0, name: label"},
      {"SELECT CAST(x'61ff62' AS TEXT) AS v", text,
       "error: Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes from index 1"},
      {"SELECT CAST(x'61e282' AS TEXT) AS v", optional_text,
       "error: Conversion error from type Text at index: 0, incomplete utf-8 byte sequence from index 1"},
      {"SELECT NULL AS v", optional_text, "none"},
      {"SELECT 1.5 AS v", optional_text, "error: Invalid column type Real at index: 0, name: v"},
      {"SELECT -9223372036854775808 AS v", int64, "-9223372036854775808"},
      {"SELECT '7' AS v", int64, "error: Invalid column type Text at index: 0, name: v"},
      {"SELECT NULL AS v", int64, "error: Invalid column type Null at index: 0, name: v"},
      {"SELECT NULL AS v", optional_int64, "none"},
      {"SELECT 2.0 AS v", optional_int64, "error: Invalid column type Real at index: 0, name: v"},
      {"SELECT 65535 AS v", port, "65535"},
      {"SELECT 70000 AS v", port, "error: Integer 70000 out of range at index 0"},
      {"SELECT -1 AS v", port, "error: Integer -1 out of range at index 0"},
      {"SELECT '22' AS v", port, "error: Invalid column type Text at index: 0, name: v"},
      {"SELECT 3 AS v", optional_double, "3.000000"},
      {"SELECT 0.65 AS v", optional_double, "0.650000"},
      {"SELECT NULL AS v", optional_double, "none"},
      {"SELECT 'x' AS v", optional_double, "error: Invalid column type Text at index: 0, name: v"},
      {"SELECT 2 AS v", flag, "true"},
      {"SELECT -1 AS v", flag, "true"},
      {"SELECT 0 AS v", flag, "false"},
      {"SELECT NULL AS v", flag, "error: Invalid column type Null at index: 0, name: v"},
      {"SELECT 'a' AS v", past_the_row, "error: Invalid column index: 1"},
      {"SELECT 'abc' AS v", view, "abc"},
      {"SELECT NULL AS v", view, "error: Invalid column type Null at index: 0, name: v"},
      {"SELECT 5 AS v", view, "error: Invalid column type Integer at index: 0, name: v"},
      {"SELECT x'41' AS label", view, "error: Invalid column type Blob at index: 0, name: label"},
      {"SELECT CAST(x'61ff62' AS TEXT) AS v", view,
       "error: Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes from index 1"},
      {"SELECT 'a' AS v", view_past_the_row, "error: Invalid column index: 1"},
      {"SELECT 'a' AS v", view_before_the_row, "error: Invalid column index: -1"},
  };
  SqliteConnection connection = memory_database();
  for (const Case& c : cases) {
    auto statement = connection.prepare(c.select);
    ASSERT_TRUE(statement.ok()) << statement.error();
    // Column reads are defined only while a row is ready, so the step has to come before c.read.
    ASSERT_TRUE(statement->step().value());
    EXPECT_EQ(c.read(*statement), c.expected) << c.select;
  }
}

TEST(SqliteStatement, BindsStepsAndReportsSqliteMessages) {
  SqliteConnection connection = memory_database();
  testing::run(connection, "CREATE TABLE t (k TEXT PRIMARY KEY, n INTEGER, r REAL, o TEXT)");
  auto insert = connection.prepare("INSERT INTO t (k, n, r, o) VALUES (?1, ?2, ?3, ?4)");
  ASSERT_TRUE(insert.ok());
  EXPECT_EQ(insert->parameter_count(), 4);
  // The length 3 is given because a view built from the literal alone would stop at the zero byte
  // and hold just "a".
  ASSERT_TRUE(insert->bind_text(1, std::string_view("a\0b", 3)).ok());
  ASSERT_TRUE(insert->bind_int64(2, 42).ok());
  ASSERT_TRUE(insert->bind_double(3, 0.5).ok());
  ASSERT_TRUE(insert->bind_null(4).ok());
  EXPECT_EQ(insert->execute().value(), 1);

  // The bindings survive the reset, so the second run inserts the same key again and breaks the
  // primary key.
  insert->reset();
  EXPECT_EQ(insert->execute().error(), "UNIQUE constraint failed: t.k");
  // This bind gets as far as the index check because step reset the statement when the insert
  // failed. Index 5 is one past the four parameters.
  EXPECT_EQ(insert->bind_int64(5, 1).error(), "column index out of range");

  // The cast to BLOB counts all 3 bytes of the key, where length of a text stops at the first zero
  // byte. quote turns the NULL into the word NULL; joined directly with ||, it would make the
  // whole result NULL. value throws unless there is exactly one row, so this also shows that the
  // failed insert added nothing.
  EXPECT_EQ(testing::value(connection, "SELECT length(CAST(k AS BLOB)) || '|' || n || '|' || r || '|' || "
                                       "quote(o) FROM t"),
            "3|42|0.5|NULL");
  // A syntax error surfaces in prepare, before there is a statement to step.
  EXPECT_EQ(connection.prepare("SELEC 1").error(), "near \"SELEC\": syntax error");
}

TEST(SqliteStatement, AnEmptyViewBindsTheEmptyTextNeverNull) {
  SqliteConnection connection = memory_database();
  // quote keeps the two outcomes apart: an empty text comes back as two quote characters, a NULL
  // as the word NULL.
  auto select = connection.prepare("SELECT quote(?1)");
  ASSERT_TRUE(select.ok());
  // A default view has a null data pointer and size 0, the input for which bind_text substitutes a
  // pointer to "".
  ASSERT_TRUE(select->bind_text(1, std::string_view()).ok());
  ASSERT_TRUE(select->step().value());
  EXPECT_EQ(select->column_text(0).value(), "''");
}

}  // namespace
}  // namespace halvion
