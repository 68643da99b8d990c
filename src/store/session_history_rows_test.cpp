/*
 * Checks how rows of the session and command tables become records, by writing rows with plain SQL
 * and reading them back through the collectors. The insert helpers name only a few columns, so
 * what a test doesn't mention comes from the table's own defaults. Commands go to session s1,
 * which the tests create first. The cases cover which sessions are picked and in what order, the
 * fallback to the command text, the output summary, and the error given when one row holds several
 * wrongly typed columns.
 */
#include "store/session_history_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using testing::run;

using SessionHistoryRows = testing::InventoryDatabaseTest;

// `work_session` is pasted in as an SQL expression, so the caller passes NULL or a text with its
// own quotes, as in "'ws-a'"; `id` and `started_at` get their quotes here. ended_at is not named
// and reads back as nullopt.
void insert_session(SqliteConnection& db, const std::string& id, const std::string& work_session,
                    const std::string& started_at) {
  run(db, "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
          "management_ip, vendor, role, location, started_at, status) VALUES ('" + id + "', " +
              work_session + ", 'r1', 'R1', '10.0.0.1', 'Vendor', 'core', 'Lab', '" + started_at +
              "', 'closed')");
}

// Every command of one session, through the collector the readers use.
Result<std::vector<SessionHistoryCommandRecord>> collect_session_command_rows(
    SqliteConnection& db, std::string_view session_id) {
  // The session id binds to ?1, and the statement's ORDER BY command_index decides the positions
  // the tests index by.
  ASSIGN_OR_RETURN(SqliteStatement statement, db.prepare(kSessionHistoryCommandsOfSessionSql.view()));
  return collect_session_history_command_rows(statement, {session_id});
}

// One command row of session s1; `columns`/`values` override the defaults.
void insert_command(SqliteConnection& db, int index, const std::string& columns,
                    const std::string& values) {
  // Both texts are appended inside the parentheses, so a non-empty one must begin with a comma: ",
  // raw_input" goes with ", 'x'". The timestamp is the same for all rows, so only the index can
  // put them in order.
  run(db, "INSERT INTO session_history_commands (session_id, command_index, command, timestamp" +
              columns + ") VALUES ('s1', " + std::to_string(index) +
              ", 'show version', '2024-01-02T03:04:05.000Z'" + values + ")");
}

TEST_F(SessionHistoryRows, ASessionRowFillsItsFieldsWithoutCommands) {
  // Without a column list the statement must give all 14 table columns in their order; the last
  // two are not among the 12 that the mapping reads.
  run(db(), "INSERT INTO session_history_sessions VALUES ('s1', 'ws-a', 'r1', 'R1', '10.0.0.1', "
            "'Vendor', 'core', 'Lab', '2024-01-02T03:04:05.000Z', '2024-01-02T04:00:00.000Z', "
            "'closed', 'raw\r\nstream', '2024-01-02 03:04:05', '2024-01-02 03:04:05')");
  insert_session(db(), "s2", "NULL", "2024-01-01T00:00:00.000Z");
  // Gives s1 a command, while `expected` below leaves its commands empty: the collector must not
  // fill them.
  insert_command(db(), 0, "", "");

  auto sessions = collect_recent_session_history_rows(db(), 10);
  ASSERT_TRUE(sessions.ok()) << sessions.error();
  ASSERT_EQ(sessions->size(), 2u);
  SessionHistoryRecord expected;
  expected.id = "s1";
  expected.work_session_id = "ws-a";
  expected.device_id = "r1";
  expected.hostname = "R1";
  expected.management_ip = "10.0.0.1";
  expected.vendor = "Vendor";
  expected.role = "core";
  expected.location = "Lab";
  expected.started_at = "2024-01-02T03:04:05.000Z";
  expected.ended_at = "2024-01-02T04:00:00.000Z";
  expected.status = "closed";
  expected.raw_terminal_stream = "raw\r\nstream";
  EXPECT_EQ((*sessions)[0], expected);
  EXPECT_EQ((*sessions)[1].id, "s2");
  EXPECT_EQ((*sessions)[1].work_session_id, std::nullopt);
  EXPECT_EQ((*sessions)[1].ended_at, std::nullopt);

  auto newest = collect_recent_session_history_rows(db(), 1);
  ASSERT_TRUE(newest.ok()) << newest.error();
  ASSERT_EQ(newest->size(), 1u);
  EXPECT_EQ(newest->front().id, "s1");
}

TEST_F(SessionHistoryRows, AWorkSessionsHistoryIncludesSessionsWithOneOfItsCommands) {
  insert_session(db(), "s1", "NULL", "2024-01-03T00:00:00.000Z");  // via its commands
  insert_session(db(), "s2", "'ws-a'", "2024-01-01T00:00:00.000Z");  // its own id
  // s3 and s4 start later than s1, so either one, if wrongly let in, would lead the list.
  insert_session(db(), "s3", "'ws-b'", "2024-01-04T00:00:00.000Z");
  insert_session(db(), "s4", "NULL", "2024-01-05T00:00:00.000Z");
  // Two commands with the id must still give s1 once, where a plain join on the commands would
  // give it twice.
  insert_command(db(), 0, ", work_session_id", ", 'ws-a'");
  insert_command(db(), 1, ", work_session_id", ", 'ws-a'");
  insert_command(db(), 2, "", "");

  // The choice only changes the text selected for the stream, so both forms must find the same
  // sessions in the same order.
  for (const RawTerminalText raw : {RawTerminalText::included, RawTerminalText::left_out}) {
    auto sessions = collect_work_session_history_rows(db(), "ws-a", raw);
    ASSERT_TRUE(sessions.ok()) << sessions.error();
    std::string ids;
    for (const auto& session : *sessions) ids += session.id + " ";
    EXPECT_EQ(ids, "s1 s2 ");  // once each, latest start first
  }
}

TEST_F(SessionHistoryRows, ACommandRowFallsBackToTheCommandOnlyForEmptyTexts) {
  insert_session(db(), "s1", "NULL", "2024-01-01T00:00:00.000Z");
  // The first case names neither text and both become the command, while raw_input has no fallback
  // and stays empty. The second keeps a single space, since only a text of length zero counts as
  // empty. The third shows that the two fall back separately: 'sh ver' stays and the normalized
  // text becomes 'show version'.
  struct Case {
    std::string columns, values;
    std::string submitted, normalized, raw_input;
  } cases[] = {
      {"", "", "show version", "show version", ""},
      {", submitted_command, normalized_command, raw_input", ", ' ', 'show ver', 'sh ver\r'",
       " ", "show ver", "sh ver\r"},
      {", submitted_command", ", 'sh ver'", "sh ver", "show version", ""},
  };
  // The index follows the order of the cases, so row i of the result belongs to cases[i].
  int index = 0;
  for (const Case& c : cases) insert_command(db(), index++, c.columns, c.values);
  auto commands = collect_session_command_rows(db(), "s1");
  ASSERT_TRUE(commands.ok()) << commands.error();
  ASSERT_EQ(commands->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ((*commands)[i].submitted_command, cases[i].submitted) << i;
    EXPECT_EQ((*commands)[i].normalized_command, cases[i].normalized) << i;
    EXPECT_EQ((*commands)[i].raw_input, cases[i].raw_input) << i;
  }
}

TEST_F(SessionHistoryRows, ACommandRowCarriesItsOutputSummary) {
  insert_session(db(), "s1", "NULL", "2024-01-01T00:00:00.000Z");
  // Inserted before index 0 but expected after it. The stored 9 is not the length of 'out\nput',
  // which is 7, so the byte count must come from the column and not be measured. has_error holds 2
  // to show that a number other than 1 also reads as true.
  insert_command(db(), 1,
                 ", work_session_id, normalization_confidence, parser_version, raw_terminal_output,"
                 " ended_at, output, output_bytes, output_truncated, output_lines, has_output,"
                 " has_error, has_warning",
                 ", 'ws-a', 0.75, 'v2', 'raw', '2024-01-02T03:04:06.000Z', 'out\nput', 9, 1, 2, 1,"
                 " 2, 0");
  insert_command(db(), 0, ", normalization_confidence", ", 1");
  insert_command(db(), 2, ", normalization_confidence", ", NULL");

  auto commands = collect_session_command_rows(db(), "s1");
  ASSERT_TRUE(commands.ok()) << commands.error();
  ASSERT_EQ(commands->size(), 3u);
  EXPECT_EQ((*commands)[0].normalization_confidence, 1.0);  // INTEGER read as a float
  EXPECT_EQ((*commands)[2].normalization_confidence, std::nullopt);
  EXPECT_EQ((*commands)[0].output_summary, (SessionCommandOutputSummary{0, 0, false, false, false, false}));

  SessionHistoryCommandRecord expected;
  expected.work_session_id = "ws-a";
  expected.command = "show version";
  expected.submitted_command = "show version";
  expected.normalized_command = "show version";
  expected.normalization_confidence = 0.75;
  expected.parser_version = "v2";
  expected.raw_terminal_output = "raw";
  expected.timestamp = "2024-01-02T03:04:05.000Z";
  expected.ended_at = "2024-01-02T03:04:06.000Z";
  expected.output = "out\nput";
  expected.output_bytes = 9;
  expected.output_truncated = true;
  // Lines come before bytes here, the reverse of the column order. The byte count and the
  // truncation also stand in the record's own fields above.
  expected.output_summary = SessionCommandOutputSummary{2, 9, true, true, false, true};
  EXPECT_EQ((*commands)[1], expected);
}

// Columns are read 1, 3, 4, 11-16, 0, 2, 5-10: the first bad one in that order is reported.
TEST_F(SessionHistoryRows, TheCommandReadOrderDecidesTheFailure) {
  insert_session(db(), "s1", "NULL", "2024-01-01T00:00:00.000Z");
  // Two columns are bad in each row, and the message must name the one read first, not the one
  // with the lower index: has_warning (16) wins over work_session_id (0), but work_session_id wins
  // over output (10). SQLite keeps 'no' as text and 1.5 as a real even in an integer column,
  // because neither converts without loss.
  struct Case {
    std::string columns, values, expected;
  } cases[] = {
      {", work_session_id, has_warning", ", x'00', 'no'",
       "Invalid column type Text at index: 16, name: has_warning"},
      {", raw_input, output_bytes", ", x'00', 1.5",
       "Invalid column type Real at index: 11, name: output_bytes"},
      {", output, work_session_id", ", x'00', x'01'",
       "Invalid column type Blob at index: 0, name: work_session_id"},
      {", normalization_confidence, raw_input", ", 'high', x'00'",
       "Invalid column type Blob at index: 2, name: raw_input"},
      {", normalization_confidence, output", ", 'high', x'00'",
       "Invalid column type Text at index: 5, name: normalization_confidence"},
      {", submitted_command, output_truncated", ", x'00', 'x'",
       "Invalid column type Blob at index: 3, name: submitted_command"},
  };
  for (const Case& c : cases) {
    // The rows all use index 0, and a bad row left from the previous case could be the one
    // reported.
    run(db(), "DELETE FROM session_history_commands");
    insert_command(db(), 0, c.columns, c.values);
    EXPECT_EQ(collect_session_command_rows(db(), "s1").error(), c.expected) << c.columns;
  }
}

}  // namespace
}  // namespace halvion
