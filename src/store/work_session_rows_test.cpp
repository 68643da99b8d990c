/*
 * Checks the row mappings of Work Sessions and of their links, contexts, timeline events and
 * evidence against a real inventory database supplied by the fixture. The tests write rows with
 * plain SQL, often with values the mappings must refuse or tolerate, and read them back through
 * the query and collect functions. Two further tests fill the file with thousands of rows and
 * check, by query plan and by pages read, that the lists come from an index and not from a sort.
 * Helpers build the INSERT statements by joining text, so their arguments must already be fit for
 * SQL.
 */
#include "store/work_session_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "store/work_session_companion_rows.h"

namespace halvion {
namespace {

using testing::run;

using WorkSessionRows = testing::InventoryDatabaseTest;

// `columns` and `values` are appended as they stand, so both must start with a comma, and the
// values must be SQL literals or expressions. Columns not named take the schema's defaults.
void insert_work_session(SqliteConnection& db, const std::string& id, const std::string& status,
                         const std::string& columns = "", const std::string& values = "") {
  run(db, "INSERT INTO work_sessions (id, session_type, reference, status" + columns +
              ") VALUES ('" + id + "', 'troubleshooting', 'INC-1', '" + status + "'" + values + ")");
}

// On a failed read the test is marked failed and -1 is returned, which lies outside the durations
// expected here.
std::int64_t duration_of(SqliteConnection& db, const std::string& id) {
  auto session = query_work_session_row(db, id);
  EXPECT_TRUE(session.ok()) << session.error();
  return session.ok() ? session->active_duration_seconds : -1;
}

TEST_F(WorkSessionRows, ARowFillsEveryFieldAndNoLinkedDevices) {
  // The INSERT names no columns, so its 28 values follow the table's own order, in which
  // created_at and updated_at come last. The SELECT puts them at 13 and 14. The NULL before 3600
  // belongs to a column the record does not carry.
  run(db(), "INSERT INTO work_sessions VALUES ('ws-inc-1', 'provisioning', 'INC-1', 'ACME', "
            "'CIRC-9', 'Fibre', 'Turn up', 'Eve', 'Completed', '2024-01-02T03:04:05.000Z', "
            "'2024-01-02 04:00:00', '2024-01-02 05:00:00', NULL, 3600, '2024-01-03 00:00:00', "
            "'be-1', 5, 'synced', '2024-01-02 06:00:00', 'wsp-1', 'Ops', 'rec-1', 'tr-1', "
            "'abc123', 3, '2024-01-02T06:00:00.000Z', '2024-01-02 03:04:05', '2024-01-02 06:00:00')");
  // The link is there to show that the single read does not load it: `expected` leaves the linked
  // devices empty and must still compare equal.
  run(db(), "INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip) "
            "VALUES ('ws-inc-1', 'r1', 'R1', '10.0.0.1')");
  auto session = query_work_session_row(db(), "ws-inc-1");
  ASSERT_TRUE(session.ok()) << session.error();
  WorkSessionRecord expected;
  expected.id = "ws-inc-1";
  expected.session_type = "provisioning";
  expected.reference = "INC-1";
  expected.customer = "ACME";
  expected.circuit_service = "CIRC-9";
  expected.product = "Fibre";
  expected.objective = "Turn up";
  expected.engineer = "Eve";
  expected.status = "Completed";
  expected.started_at = "2024-01-02T03:04:05.000Z";
  expected.paused_at = "2024-01-02 04:00:00";
  expected.ended_at = "2024-01-02 05:00:00";
  expected.active_duration_seconds = 3600;
  expected.created_at = "2024-01-02 03:04:05";
  expected.updated_at = "2024-01-02 06:00:00";
  expected.archived_at = "2024-01-03 00:00:00";
  expected.backend_work_session_id = "be-1";
  // The stored flag is 5, so this also shows that a true flag need not be stored as 1.
  expected.sync_enabled = true;  // 5
  expected.cloud_sync_status = "synced";
  expected.last_synced_at = "2024-01-02 06:00:00";
  expected.cloud_workspace_id = "wsp-1";
  expected.cloud_workspace_name = "Ops";
  expected.last_cloud_trace_record_id = "rec-1";
  expected.last_cloud_trace_id = "tr-1";
  expected.last_cloud_trace_sha256 = "abc123";
  expected.last_cloud_trace_revision = 3;
  expected.last_cloud_trace_emitted_at = "2024-01-02T06:00:00.000Z";
  EXPECT_EQ(*session, expected);

  // A row given only the required columns shows the defaults: sync off, status "local", and absent
  // optional values, not empty ones.
  insert_work_session(db(), "ws-2", "Paused");
  auto fresh = query_work_session_row(db(), "ws-2");
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_FALSE(fresh->sync_enabled);
  EXPECT_EQ(fresh->cloud_sync_status, "local");
  EXPECT_EQ(fresh->last_cloud_trace_revision, std::nullopt);
  EXPECT_EQ(fresh->paused_at, std::nullopt);

  EXPECT_TRUE(query_work_session_row(db(), "ws-none").is_no_row());

  // Two columns are given odd values at once. The error must name reference, at index 2, because
  // it is read before sync_enabled at index 17.
  run(db(), "UPDATE work_sessions SET reference = x'00', sync_enabled = 'on' WHERE id = 'ws-2'");
  EXPECT_EQ(query_work_session_row(db(), "ws-2").error(),
            "Invalid column type Blob at index: 2, name: reference");
}

// The list walk checks rows it drops and maps only those it keeps; both must fail on the same
// column with the same text, or a bad row would fail a list only when kept.
TEST_F(WorkSessionRows, TheRowCheckFailsWhereTheMappingFailsWithTheSameText) {
  const char* const columns[] = {
      "id", "session_type", "reference", "customer", "circuit_service", "product", "objective",
      "engineer", "status", "started_at", "paused_at", "ended_at", "active_duration_seconds",
      "created_at", "updated_at", "archived_at", "backend_work_session_id", "sync_enabled",
      "cloud_sync_status", "last_synced_at", "cloud_workspace_id", "cloud_workspace_name",
      "last_cloud_trace_record_id", "last_cloud_trace_id", "last_cloud_trace_sha256",
      "last_cloud_trace_revision", "last_cloud_trace_emitted_at"};
  // Which of these breaks a read depends on the column: a blob, a text that is not valid UTF-8, a
  // text that is no number, a number and NULL. Where a value happens to suit the column, the check
  // and the mapping must both accept it.
  const char* const bad_values[] = {"x'00'", "CAST(x'C328' AS TEXT)", "'on'", "7", "NULL"};
  // There is no WHERE clause because one round overwrites the id itself; the table holds a single
  // row, so none is needed.
  const std::string select = std::string("SELECT ") + kWorkSessionColumnsSql + " FROM work_sessions";
  run(db(), "PRAGMA synchronous = OFF");  // some 400 small writes
  int failures = 0;
  // 27 columns times 5 values make 135 rounds of up to three writes, 405 in all.
  for (const char* column : columns) {
    for (const char* bad : bad_values) {
      // Starting from a new row keeps one bad column per round; otherwise an earlier bad column
      // would hide the later ones.
      run(db(), "DELETE FROM work_sessions");
      // These two optional columns get real values so that the rounds aimed at other columns read
      // them as present and not as NULL.
      insert_work_session(db(), "ws-1", "Paused", ", archived_at, last_cloud_trace_revision",
                          ", '2024-01-01 00:00:00', 3");
      // NOT NULL columns refuse NULL; such a row cannot exist, so nothing to compare.
      if (!db().execute_batch(("UPDATE work_sessions SET " + std::string(column) + " = " + bad)
                                  .c_str())
               .ok()) {
        continue;
      }
      auto statement = db().prepare(select);
      ASSERT_TRUE(statement.ok()) << statement.error();
      // One step serves both calls below, since they read the current row without moving on. They
      // see the very same stored values.
      ASSERT_TRUE(*statement->step());
      const Status checked = check_work_session_row(*statement);
      const Result<WorkSessionRecord> mapped = map_work_session_row(*statement);
      EXPECT_EQ(checked.ok(), mapped.ok()) << column << " = " << bad;
      EXPECT_EQ(checked.error(), mapped.error()) << column << " = " << bad;
      failures += mapped.ok() ? 0 : 1;
    }
  }
  // Guards against an empty success: if neither function ever failed, the comparisons above would
  // all hold and prove nothing.
  EXPECT_GT(failures, 20) << "the bad values should break most columns";
}

TEST_F(WorkSessionRows, AnActiveSessionAddsTheSecondsSinceItsActiveStart) {
  // Whole seconds, so the only drift is a second boundary passing between write and read.
  const std::string sixty_seconds_ago = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-60 seconds')";
  // 100 stored seconds and a start 60 seconds ago give 160, or 161 if a second boundary passes
  // before the read.
  insert_work_session(db(), "active", "Active", ", active_duration_seconds, active_started_at",
                      ", 100, " + sixty_seconds_ago);
  // The same values as the row above but Paused: the start must be ignored and the stored 100
  // returned.
  insert_work_session(db(), "paused", "Paused", ", active_duration_seconds, active_started_at",
                      ", 100, " + sixty_seconds_ago);
  // Active without a start has no running span to add, so the stored 100 must come back and not
  // NULL.
  insert_work_session(db(), "no-start", "Active", ", active_duration_seconds", ", 100");
  // A start one hour ahead would give a span of -3600 seconds. The expected 100 shows that a
  // negative span counts as none and does not reduce the stored time to -3500.
  insert_work_session(db(), "future", "Active", ", active_duration_seconds, active_started_at",
                      ", 100, strftime('%Y-%m-%d %H:%M:%S', 'now', '+1 hour')");
  // The same moment as the first row but written with a space and no zone mark, the form SQLite's
  // datetime() gives; both forms must count alike.
  insert_work_session(db(), "spaced", "Active", ", active_duration_seconds, active_started_at",
                      ", 100, strftime('%Y-%m-%d %H:%M:%S', 'now', '-60 seconds')");

  const std::int64_t active = duration_of(db(), "active");
  EXPECT_GE(active, 160);
  EXPECT_LE(active, 161);
  const std::int64_t spaced = duration_of(db(), "spaced");
  EXPECT_GE(spaced, 160);
  EXPECT_LE(spaced, 161);
  EXPECT_EQ(duration_of(db(), "paused"), 100);
  EXPECT_EQ(duration_of(db(), "no-start"), 100);
  EXPECT_EQ(duration_of(db(), "future"), 100);
}

TEST_F(WorkSessionRows, TheRunningSpanAddsUpToTheLargestIntegerAndNoFurther) {
  struct Case {
    const char* stored;  // with an hour running
    std::int64_t lowest;
    std::int64_t highest;  // a second boundary may pass between write and read
  };
  // The first value plus 3600 still fits: 9223372036854700000 becomes 9223372036854703600. The
  // second has only 807 left below the maximum of 9223372036854775807, so it must stop there, and
  // the third starts at the maximum. In SQLite a plain integer sum that overflows turns into a
  // floating-point number, which would not be an exact integer any more.
  const Case cases[] = {
      {"9223372036854700000", 9223372036854703600, 9223372036854703601},
      {"9223372036854775000", INT64_MAX, INT64_MAX},
      {"9223372036854775807", INT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    // The stored number also serves as the row's id, which keeps the three rows apart and names
    // the case in a failure message.
    insert_work_session(db(), c.stored, "Active", ", active_duration_seconds, active_started_at",
                        std::string(", ") + c.stored + ", datetime('now', '-3600 seconds')");
    const std::int64_t read = duration_of(db(), c.stored);
    EXPECT_GE(read, c.lowest) << c.stored;
    EXPECT_LE(read, c.highest) << c.stored;
  }
}

// An imported start that is no time at all must not make the session, or the list, unreadable.
TEST_F(WorkSessionRows, AnUnreadableActiveStartReadsTheStoredDuration) {
  // SQLite's date functions give NULL for a text that is no time, and a sum with NULL is NULL. The
  // stored 42 must come back in spite of that.
  insert_work_session(db(), "garbled", "Active", ", active_duration_seconds, active_started_at",
                      ", 42, 'yesterday-ish'");
  insert_work_session(db(), "empty", "Active", ", active_duration_seconds, active_started_at",
                      ", 7, ''");
  insert_work_session(db(), "fine", "Paused", ", active_duration_seconds", ", 5");
  EXPECT_EQ(duration_of(db(), "garbled"), 42);
  EXPECT_EQ(duration_of(db(), "empty"), 7);

  // Reading the three rows one by one shows that neither odd start turns into an error.
  for (const char* id : {"garbled", "empty", "fine"}) {
    auto session = query_work_session_row(db(), id);
    EXPECT_TRUE(session.ok()) << id << ": " << session.error();
  }
}

TEST_F(WorkSessionRows, OpenLinksComeOldestFirstWithoutEmptySessionIds) {
  insert_work_session(db(), "ws", "Active");
  // The rows are written out of order on purpose. By linked_at, r4 is the oldest, but its last
  // column, unlinked_at, is set, so it must be missing; the rest come as r2, r1, r3.
  run(db(), "INSERT INTO work_session_links VALUES "
            "('ws', 'r1', 'R1', '10.0.0.1', 'session-3', '2024-01-02 00:00:00', NULL),"
            "('ws', 'r2', 'R2', '10.0.0.2', '', '2024-01-01 00:00:00', NULL),"
            "('ws', 'r3', 'R3', '10.0.0.3', ' ', '2024-01-03 00:00:00', NULL),"
            "('ws', 'r4', 'R4', '10.0.0.4', '', '2023-12-31 00:00:00', '2024-01-01 00:00:00')");
  auto links = collect_work_session_link_rows(db(), "ws");
  ASSERT_TRUE(links.ok()) << links.error();
  ASSERT_EQ(links->size(), 3u);
  EXPECT_EQ((*links)[0], (WorkSessionLinkedDevice{"r2", "R2", "10.0.0.2", std::nullopt, "2024-01-01 00:00:00"}));
  EXPECT_EQ((*links)[1], (WorkSessionLinkedDevice{"r1", "R1", "10.0.0.1", "session-3", "2024-01-02 00:00:00"}));
  // A single space is not the empty text, so it must survive as an id where the empty text of r2
  // reads as absent.
  EXPECT_EQ((*links)[2].terminal_session_id, " ");
  // A Work Session that does not exist has no links; the list is empty and the call still
  // succeeds.
  auto none = collect_work_session_link_rows(db(), "other");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST_F(WorkSessionRows, ContextsReadTheirColumnsOrNoRow) {
  insert_work_session(db(), "ws", "Active");
  // The Work Session exists but has no forms yet, so both queries must report no row and not an
  // error.
  EXPECT_TRUE(query_troubleshooting_context_row(db(), "ws").is_no_row());
  EXPECT_TRUE(query_provisioning_context_row(db(), "ws").is_no_row());
  // The table holds two times, the record one. The two dates differ so that a mapping which read
  // the first instead of updated_at would be caught.
  run(db(), "INSERT INTO troubleshooting_contexts VALUES ('ws', 'T-1', 'loss', 'all', 'swap', "
            "'Open', '2024-01-01 00:00:00', '2024-01-02 00:00:00')");
  // Eleven values go in and ten come out: here too the first date is left out of the record and
  // the second is updated_at.
  run(db(), "INSERT INTO provisioning_contexts VALUES ('ws', 'ACME', 'C-1', 'O-1', 'Fibre', "
            "'10G', 'A-B', 'test', 'Planned', '2024-01-01 00:00:00', '2024-01-02 00:00:00')");
  auto troubleshooting = query_troubleshooting_context_row(db(), "ws");
  ASSERT_TRUE(troubleshooting.ok()) << troubleshooting.error();
  EXPECT_EQ(*troubleshooting, (TroubleshootingContextRecord{"ws", "T-1", "loss", "all", "swap", "Open",
                                                            "2024-01-02 00:00:00"}));
  auto provisioning = query_provisioning_context_row(db(), "ws");
  ASSERT_TRUE(provisioning.ok()) << provisioning.error();
  EXPECT_EQ(*provisioning, (ProvisioningContextRecord{"ws", "ACME", "C-1", "O-1", "Fibre", "10G", "A-B",
                                                      "test", "Planned", "2024-01-02 00:00:00"}));
}

// `work_session` and `summary_json` are inserted as bare SQL, so callers pass "'ws'" with its
// quotes or "NULL" without. The other arguments are quoted here. created_at has a default because
// it matters only when two events share an instant.
void insert_event(SqliteConnection& db, const std::string& id, const std::string& work_session,
                  const std::string& summary_json, const std::string& occurred_at,
                  const std::string& created_at = "2024-01-01 00:00:00") {
  run(db, "INSERT INTO operational_timeline_events (id, work_session_id, event_type, command, "
          "output, raw_terminal_output, output_summary_json, summary, occurred_at, created_at) "
          "VALUES ('" + id + "', " + work_session + ", 'command', 'show clock', 'out', 'raw', " +
              summary_json + ", 'ran show clock', '" + occurred_at + "', '" + created_at + "')");
}

TEST_F(WorkSessionRows, ATimelineSummaryThatDoesNotParseIsLeftOut) {
  insert_work_session(db(), "ws", "Active");
  // The inner single quotes make this an SQL text literal, as insert_event needs for this
  // argument.
  const char* full =
      "'{\"outputLines\":3,\"outputBytes\":40,\"hasOutput\":true,\"hasError\":false,"
      "\"hasWarning\":true,\"truncated\":false}'";
  struct Case {
    std::string summary_json;
    std::optional<SessionCommandOutputSummary> expected;
  } cases[] = {
      {full, SessionCommandOutputSummary{3, 40, true, false, true, false}},
      {"'{\"outputLines\":3,\"outputBytes\":40,\"hasOutput\":true,\"hasError\":false,\"hasWarning\":true}'",
       std::nullopt},
      {"'null'", std::nullopt},
      {"''", std::nullopt},
      {"'{not json'", std::nullopt},
      {"NULL", std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "tl-" + std::to_string(n++);
    insert_event(db(), id, "'ws'", c.summary_json, "2024-01-01T00:00:00.000Z");
    auto event = query_timeline_event_row(db(), id);
    ASSERT_TRUE(event.ok()) << c.summary_json << ": " << event.error();
    EXPECT_EQ(event->output_summary, c.expected) << c.summary_json;
  }
  // A blob already fails at the column read, before the parse is tried, so here the whole event is
  // refused and not just its summary.
  insert_event(db(), "tl-blob", "'ws'", "x'7b7d'", "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(query_timeline_event_row(db(), "tl-blob").error(),
            "Invalid column type Blob at index: 11, name: output_summary_json");
}

TEST_F(WorkSessionRows, TimelineListsAreNewestFirstAndMatchTheSingleRead) {
  insert_work_session(db(), "ws", "Active");
  // tl-2 and tl-3 share the instant 00:00:03, and tl-3 was created a second later, so it comes
  // first. tl-4, at 00:00:02, belongs to no Work Session and appears only in the list of all.
  insert_event(db(), "tl-1", "'ws'", "NULL", "2024-01-01T00:00:01.000Z");
  insert_event(db(), "tl-2", "'ws'", "NULL", "2024-01-01T00:00:03.000Z", "2024-01-01 00:00:01");
  insert_event(db(), "tl-3", "'ws'", "NULL", "2024-01-01T00:00:03.000Z", "2024-01-01 00:00:02");
  insert_event(db(), "tl-4", "NULL", "NULL", "2024-01-01T00:00:02.000Z");

  auto ids = [](const Result<std::vector<OperationalTimelineEventRecord>>& events) {
    std::string shown;
    for (const auto& event : *events) shown += event.id + " ";
    return shown;
  };
  // Absent is not the same as an empty id: std::nullopt asks for the events of all Work Sessions
  // and of none.
  auto all = collect_timeline_event_rows(db(), std::nullopt, 10);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(ids(all), "tl-3 tl-2 tl-4 tl-1 ");
  auto of_ws = collect_timeline_event_rows(db(), "ws", 2);
  ASSERT_TRUE(of_ws.ok()) << of_ws.error();
  // The limit of 2 cuts off the oldest event, tl-1, so the limit applies after the ordering.
  EXPECT_EQ(ids(of_ws), "tl-3 tl-2 ");

  auto loose = query_timeline_event_row(db(), "tl-4");
  ASSERT_TRUE(loose.ok()) << loose.error();
  EXPECT_EQ(loose->work_session_id, std::nullopt);
  EXPECT_EQ(loose->device_id, std::nullopt);
  // tl-4 is third in the full list; the single read and the list must give the same record.
  EXPECT_EQ(*loose, (*all)[2]);
  OperationalTimelineEventRecord expected;
  expected.id = "tl-4";
  expected.event_type = "command";
  expected.command = "show clock";
  expected.output = "out";
  expected.raw_terminal_output = "raw";
  expected.summary = "ran show clock";
  expected.occurred_at = "2024-01-01T00:00:02.000Z";
  EXPECT_EQ(*loose, expected);
}

// The statements `list` runs on `connection`, as they were prepared.
std::vector<std::string> statements_run(SqliteConnection& connection,
                                        const std::function<void()>& list) {
  std::vector<std::string> statements;
  // SQLite calls back as a statement starts to run. A lambda without captures is needed to serve
  // as a C function pointer, so the vector travels through the context argument. sqlite3_sql
  // returns the text as prepared, with ?1 in place of the bound value.
  sqlite3_trace_v2(
      connection.raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        static_cast<std::vector<std::string>*>(context)->push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
      },
      &statements);
  list();
  // The trace must end before the return, since its context points to this function's local
  // vector.
  sqlite3_trace_v2(connection.raw(), 0, nullptr, nullptr);
  return statements;
}

// The steps of the query plan of `sql`, one a line; a sort the index did not spare shows as
// a step of its own ("USE TEMP B-TREE FOR ORDER BY").
std::string query_plan(SqliteConnection& connection, const std::string& sql) {
  std::string plan;
  for (const std::string& step : testing::rows(connection, "EXPLAIN QUERY PLAN " + sql)) {
    if (!plan.empty()) plan += "\n";
    // A plan row is id, parent, an unused number and the step's text, joined by '|'. The three
    // nested finds skip three bars, so "4|0|0|SCAN t" gives "SCAN t".
    plan += step.substr(step.find('|', step.find('|', step.find('|') + 1) + 1) + 1);
  }
  return plan;
}

// The page lists the newest 20 on every refresh, so a list reads them from an index instead of
// sorting every matching row: a fresh connection reads a few pages of a file of thousands.
// SQLite takes an expression index only for the expression it was built over, and files keep
// the definitions they were given when the index was made: the lists' statements must keep to
// these words.
TEST_F(WorkSessionRows, ActivityListsReadTheNewestRowsFromAnIndex) {
  // The definitions are compared as literal text and not built from the shared constants, so a
  // change to those constants shows up here. Ordering by rowid lists the indexes as they were
  // created.
  EXPECT_EQ(testing::rows(db(), "SELECT sql FROM sqlite_master WHERE name IN ('idx_timeline_instant', "
                                "'idx_timeline_work_session_instant', 'idx_evidence_work_session_instant') "
                                "ORDER BY rowid"),
            (std::vector<std::string>{
                "CREATE INDEX idx_timeline_instant ON operational_timeline_events("
                "(CASE WHEN lower(occurred_at) = 'now' THEN NULL ELSE julianday(occurred_at) END) DESC, "
                "occurred_at DESC, created_at DESC)",
                "CREATE INDEX idx_timeline_work_session_instant ON operational_timeline_events("
                "work_session_id, "
                "(CASE WHEN lower(occurred_at) = 'now' THEN NULL ELSE julianday(occurred_at) END) DESC, "
                "occurred_at DESC, created_at DESC)",
                "CREATE INDEX idx_evidence_work_session_instant ON operational_evidence("
                "work_session_id, "
                "(CASE WHEN lower(captured_at) = 'now' THEN NULL ELSE julianday(captured_at) END) DESC, "
                "captured_at DESC, created_at DESC)"}));
  insert_work_session(db(), "ws", "Active");
  // Even numbers belong to "ws", odd ones to no Work Session. Every third event is written in the
  // T and Z form and the others with a space, so the order must come from the instant and not from
  // the text. The long outputs make the file large enough for a full read to stand out.
  run(db(), R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    INSERT INTO operational_timeline_events (id, work_session_id, event_type, output, summary,
                                             occurred_at)
      SELECT 'tl-' || i, CASE WHEN i % 2 = 0 THEN 'ws' END, 'output_received',
             printf('%.1000c', 'x'), 's',
             CASE WHEN i % 3 = 0 THEN strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || i || ' seconds')
                  ELSE datetime('2024-01-01', '+' || i || ' seconds') END FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    INSERT INTO operational_evidence (id, work_session_id, output_excerpt, captured_at)
      SELECT 'ev-' || i, 'ws', printf('%.1000c', 'x'),
             datetime('2024-01-01', '+' || i || ' seconds') FROM n;
  )sql");
  // Without a file of this size the bound of 60 pages below would say little.
  ASSERT_GT(std::stoi(testing::value(db(), "PRAGMA page_count")), 1500);
  struct Case {
    const char* what;
    std::function<std::string(SqliteConnection&)> newest;
    const char* expected;
    // With one event a second, i = 3000 is the newest. The 20th of the even ones is 3000 - 2 * 19
    // = 2962, and the 20th piece of evidence is 3000 - 19 = 2981.
    const char* plan;
  } cases[] = {
      {"all events",
       [](SqliteConnection& c) { return collect_timeline_event_rows(c, std::nullopt, 20)->front().id; },
       "tl-3000", "SCAN operational_timeline_events USING INDEX idx_timeline_instant"},
      {"events of one Work Session",
       [](SqliteConnection& c) { return collect_timeline_event_rows(c, "ws", 20)->back().id; },
       "tl-2962",
       "SEARCH operational_timeline_events USING INDEX idx_timeline_work_session_instant "
       "(work_session_id=?)"},
      {"evidence", [](SqliteConnection& c) { return collect_evidence_rows(c, "ws", 20)->back().id; },
       "ev-2981",
       "SEARCH operational_evidence USING INDEX idx_evidence_work_session_instant "
       "(work_session_id=?)"},
  };
  for (const Case& c : cases) {
    // A new connection starts with an empty page cache, so its cache misses count the pages really
    // read. The connection used for the inserts could answer from memory.
    auto fresh = open_inventory_database(dir());
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    int opened = 0, listed = 0, highwater = 0;
    // Opening the database reads pages too. This count is the baseline, and the last argument of 0
    // leaves the counter running, so the list's own reads are the difference.
    sqlite3_db_status(fresh->raw(), SQLITE_DBSTATUS_CACHE_MISS, &opened, &highwater, 0);
    std::string newest;
    const std::vector<std::string> statements =
        statements_run(*fresh, [&] { newest = c.newest(*fresh); });
    EXPECT_EQ(newest, c.expected) << c.what;
    sqlite3_db_status(fresh->raw(), SQLITE_DBSTATUS_CACHE_MISS, &listed, &highwater, 0);
    EXPECT_LT(listed - opened, 60) << c.what;
    // The plan below is taken from the first statement, so it stands for the whole list only if
    // the list ran exactly one.
    ASSERT_EQ(statements.size(), 1u) << c.what;
    // Planned after the second count, so that its own page reads do not add to the list's.
    EXPECT_EQ(query_plan(*fresh, statements.front()), c.plan) << c.what;
  }
}

// The Work Session list reads its first page from the index kept in list order instead of
// sorting every Work Session, and the index holds the list's own order, the statuses the
// system never writes last.
TEST_F(WorkSessionRows, TheWorkSessionListReadsItsFirstPageFromAnIndex) {
  // The definition is spelled out here because existing files keep the words their index was made
  // with; if the shared constant changes, this comparison fails.
  EXPECT_EQ(testing::value(db(), "SELECT sql FROM sqlite_master WHERE name = "
                                 "'idx_work_sessions_list_order'"),
            "CREATE INDEX idx_work_sessions_list_order ON work_sessions(CASE status WHEN "
            "'Active' THEN 0 WHEN 'Paused' THEN 1 WHEN 'Completed' THEN 2 WHEN 'Archived' THEN 3 "
            "ELSE 5 END, started_at DESC)");
  // "Draft" is not among the ranked statuses and falls to ELSE 5, the end of the list. The day i %
  // 7 mixes starts and insertion: row 6 starts on day 6, row 7 on day 0. The added seconds stay
  // below one day, so no two starts are equal and the order has no ties.
  run(db(), R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)
    INSERT INTO work_sessions (id, session_type, reference, objective, status, started_at)
      SELECT 'ws-' || i, 'Audit', 'R' || i, printf('%.1000c', 'x'),
             CASE i % 5 WHEN 0 THEN 'Draft' WHEN 1 THEN 'Archived' WHEN 2 THEN 'Completed'
                        WHEN 3 THEN 'Paused' ELSE 'Active' END,
             datetime('2024-01-01', '+' || (i % 7) || ' days', '+' || i || ' seconds') FROM n;
  )sql");
  ASSERT_GT(std::stoi(testing::value(db(), "PRAGMA page_count")), 2000);
  // Built from the header's constants, so this is the order and column list under test and not a
  // copy that could drift from them.
  const std::string list =
      std::string("SELECT ") + kWorkSessionColumnsSql + " FROM work_sessions" +
      kWorkSessionListOrderSql.c_str();

  auto fresh = open_inventory_database(dir());
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  // The plan is asked for before the first count, so the pages it reads fall into the baseline. It
  // must show no separate sort step.
  EXPECT_EQ(query_plan(*fresh, list),
            "SCAN work_sessions USING INDEX idx_work_sessions_list_order");
  int opened = 0, listed = 0, highwater = 0;
  sqlite3_db_status(fresh->raw(), SQLITE_DBSTATUS_CACHE_MISS, &opened, &highwater, 0);
  const std::vector<std::string> first_page = testing::rows(*fresh, list + " LIMIT 100");
  sqlite3_db_status(fresh->raw(), SQLITE_DBSTATUS_CACHE_MISS, &listed, &highwater, 0);
  // 100 rows may cost about a page each plus those of the index, far below the more than 2000
  // pages of the file.
  EXPECT_LT(listed - opened, 150);

  // The whole list in the index's order is the order the statuses and starts give.
  const std::string by_rank =
      "SELECT id FROM (SELECT id, started_at, CASE status WHEN 'Active' THEN 0 WHEN 'Paused' "
      "THEN 1 WHEN 'Completed' THEN 2 WHEN 'Archived' THEN 3 ELSE 5 END AS rank "
      "FROM work_sessions NOT INDEXED) ORDER BY rank, started_at DESC";
  std::vector<std::string> ids;
  // The id is the first column of the list, so the text before the first '|' is enough to compare.
  for (const std::string& row : testing::rows(*fresh, list)) ids.push_back(row.substr(0, row.find('|')));
  EXPECT_EQ(ids, testing::rows(*fresh, by_rank));
  ASSERT_EQ(first_page.size(), 100u);
  // The limited query and the full one must begin with the same session.
  EXPECT_EQ(first_page.front().substr(0, first_page.front().find('|')), ids.front());
}

// A stored "now" names no fixed instant: it lists with the texts that name none, last, and
// neither it nor a file already holding one stops a write or an open.
TEST_F(WorkSessionRows, ATimeTextOfNowListsAsNoTime) {
  insert_work_session(db(), "ws", "Active");
  // "now" and "NOW" check that the case of the word does not matter, and "later" is a text SQLite
  // cannot read as a time. All three have a NULL instant, which SQLite places last in a descending
  // order.
  insert_event(db(), "tl-now", "'ws'", "NULL", "now");
  insert_event(db(), "tl-NOW", "'ws'", "NULL", "NOW");
  insert_event(db(), "tl-junk", "'ws'", "NULL", "later");
  // This instant is half a second later than tl-iso, yet as text it sorts lower, because a space
  // comes before 'T'. Its first place in the result shows that the instant decides.
  insert_event(db(), "tl-db", "'ws'", "NULL", "2024-01-01 00:00:02");
  insert_event(db(), "tl-iso", "'ws'", "NULL", "2024-01-01T00:00:01.500Z");
  // A third spelling, "Now", checks the same rule for evidence, which is ordered by captured_at.
  run(db(), "INSERT INTO operational_evidence (id, work_session_id, output_excerpt, captured_at) "
            "VALUES ('ev-now', 'ws', 'x', 'Now'), ('ev-iso', 'ws', 'x', '2024-01-01T00:00:01.000Z')");
  auto events = collect_timeline_event_rows(db(), "ws", 10);
  auto evidence = collect_evidence_rows(db(), "ws", 10);
  ASSERT_TRUE(events.ok() && evidence.ok());
  std::string shown;
  for (const auto& event : *events) shown += event.id + " ";
  for (const auto& piece : *evidence) shown += piece.id + " ";
  // Among texts that name no time, the text order decides: "now" > "later" > "NOW".
  EXPECT_EQ(shown, "tl-db tl-iso tl-now tl-junk tl-NOW ev-iso ev-now ");
}

TEST_F(WorkSessionRows, EvidenceKeepsEmptyTextsApartFromAbsentOnes) {
  insert_work_session(db(), "ws", "Active");
  // ev-1 has an empty command and ev-2 a NULL one, the pair this test is about. ev-3 is the
  // oldest, so a limit of 2 must drop it. The last value in each row is not part of the record.
  run(db(), "INSERT INTO operational_evidence VALUES "
            "('ev-1', 'ws', 'r1', 'R1', '10.0.0.1', 'session-1', 'history-1', '', 'excerpt', "
            "'seen', '2024-01-01T00:00:01.000Z', '2024-01-01 00:00:00'),"
            "('ev-2', 'ws', NULL, NULL, NULL, NULL, NULL, NULL, 'bare', NULL, "
            "'2024-01-01T00:00:02.000Z', '2024-01-01 00:00:00'),"
            "('ev-3', 'ws', NULL, NULL, NULL, NULL, NULL, NULL, 'old', NULL, "
            "'2023-01-01T00:00:00.000Z', '2024-01-01 00:00:00')");
  auto first = query_evidence_row(db(), "ev-1");
  ASSERT_TRUE(first.ok()) << first.error();
  // The empty eighth value is the command: it must come back as a present, empty text.
  EXPECT_EQ(*first, (OperationalEvidenceRecord{"ev-1", "ws", "r1", "R1", "10.0.0.1", "session-1",
                                               "history-1", "", "excerpt", "seen",
                                               "2024-01-01T00:00:01.000Z"}));
  auto listed = collect_evidence_rows(db(), "ws", 2);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].id, "ev-2");
  // ev-2 was captured a second after ev-1 and so comes first; its NULL command and note must read
  // as absent.
  EXPECT_EQ((*listed)[0].command, std::nullopt);
  EXPECT_EQ((*listed)[0].note, std::nullopt);
  // The list and the single read of ev-1 must agree, including the empty command.
  EXPECT_EQ((*listed)[1], *first);
  EXPECT_TRUE(query_evidence_row(db(), "ev-9").is_no_row());
}

}  // namespace
}  // namespace halvion
