// Creating Work Sessions and changing their status, through the real program over a real
// database file. Active spans are back-dated with SQL instead of waited for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::with_times_as_now;

// Adds the two commands under test to the invoke fixture, together with direct SQL access to the
// columns of the time accounting. A test can so prepare a row without the program and then see
// what a command made of it.
class WorkSessionLifecycleCommands : public testing::WorkSessionInvokeTest {
 protected:
  // Both texts are pasted into the JSON unescaped, so a quote or a backslash in them would break
  // the request. The other five texts are sent empty, which creation accepts.
  static std::string create_args(const std::string& type, const std::string& reference) {
    return R"({"request":{"sessionType":")" + type + R"(","reference":")" + reference +
           R"(","customer":"","circuitService":"","product":"","objective":"","engineer":""}})";
  }
  testing::InvokeAnswer set_status(const std::string& id, const std::string& status) {
    return invoke("work_session_set_status",
                  R"({"workSessionId":")" + id + R"(","status":")" + status + R"("})");
  }
  // Moves the running span's start `seconds` into the past.
  void back_date_span(const std::string& id, int seconds) {
    // The start is set relative to the database's current time, not to the earlier start, so a
    // second call replaces the first instead of adding to it. The stored duration and the status
    // stay as they are.
    run_sql("UPDATE work_sessions SET active_started_at = datetime('now', '-" +
            std::to_string(seconds) + " seconds') WHERE id = '" + id + "'");
  }
  // Reads the column itself, not the command's answer, which may add a running span. With no such
  // id, at(0) throws and the test fails rather than seeing a zero.
  std::int64_t stored_duration(const std::string& id) {
    return std::stoll(rows("SELECT active_duration_seconds FROM work_sessions WHERE id = '" + id +
                           "'")
                          .at(0));
  }
};

TEST_F(WorkSessionLifecycleCommands, CreateStoresTrimmedTextsAndAnswersTheNewActiveSession) {
  const std::string created = raw_answer(
      "work_session_create",
      R"({"request":{"sessionType":" validation ","reference":"\u3000INC-1234 / Core\t",)"
      R"("customer":" Acme Corp ","circuitService":" CIR-9 ","product":" L3VPN ",)"
      R"("objective":" Restore BGP ","engineer":" Eve "}})");
  // The whole answer is compared as text, which pins the order of the fields and the explicit
  // nulls as well as the values.
  EXPECT_EQ(with_times_as_now(created),
            R"({"id":"ws-inc-1234-core","sessionType":"Review","reference":"INC-1234 / Core",)"
            R"("customer":"Acme Corp","circuitService":"CIR-9","product":"L3VPN",)"
            R"("objective":"Restore BGP","engineer":"Eve","status":"Active","startedAt":"NOW",)"
            R"("pausedAt":null,"endedAt":null,"activeDurationSeconds":0,"createdAt":"NOW",)"
            R"("updatedAt":"NOW","archivedAt":null,"backendWorkSessionId":null,)"
            R"("syncEnabled":false,"cloudSyncStatus":"local","lastSyncedAt":null,)"
            R"("cloudWorkspaceId":null,"cloudWorkspaceName":null,"lastCloudTraceRecordId":null,)"
            R"("lastCloudTraceId":null,"lastCloudTraceSha256":null,"lastCloudTraceRevision":null,)"
            R"("lastCloudTraceEmittedAt":null,"linkedDevices":[]})");
  // The answer does not show the span's start, so the row is asked: 1 means that a span has been
  // running since creation.
  EXPECT_EQ(rows("SELECT active_started_at IS NOT NULL, paused_at, ended_at FROM work_sessions"),
            std::vector<std::string>{"1|NULL|NULL"});
}

TEST_F(WorkSessionLifecycleCommands, CreateRefusesInItsOrder) {
  insert_work_session("ws-open", "Active");
  struct Case {
    std::string type, reference, expected;
  };
  // A case usually carries the later faults too, which is what proves the order. "Nonsense" comes
  // with an empty reference while ws-open is Active, yet only the type is reported; the last case
  // has nothing wrong but the Active Work Session.
  const Case cases[] = {
      {"Nonsense", "", "Unsupported Work Session type."},
      // Only A-Z fold: the dotted capital I does not become "i".
      {"TROUBLESHOOT\u0130NG", "X", "Unsupported Work Session type."},
      {" INVESTIGATION ", "", "Unsupported Work Session type for creation."},
      {"audit", " \u2003 ", "Work Session reference is required."},
      {"AUDIT", "X",
       "A Work Session is already active: REF ws-open. Continue, pause, or finish it before creating "
       "another."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invoke("work_session_create", create_args(c.type, c.reference)), failed(c.expected))
        << c.type << " / " << c.reference;
  }
  // A refusal must leave no row behind.
  EXPECT_EQ(rows("SELECT id FROM work_sessions"), std::vector<std::string>{"ws-open"});

  // Pausing is enough to lift the block: the request refused last above now succeeds.
  ASSERT_TRUE(set_status("ws-open", "paused").ok);
  EXPECT_TRUE(invoke("work_session_create", create_args("AUDIT", "X")).ok);
}

// The first free id is taken from ws-x, ws-x-2, ws-x-3 and so on up to ws-x-1000. The insert makes
// exactly these: n = 1 gives the bare id, any other n its suffix, and there is no ws-x-1.
TEST_F(WorkSessionLifecycleCommands, IdsTakeSuffixesUntilTheSpaceIsExhausted) {
  // Every candidate of "X" taken, Archived so that none blocks a creation.
  run_sql("INSERT INTO work_sessions (id, session_type, reference, status) "
          "SELECT CASE n WHEN 1 THEN 'ws-x' ELSE 'ws-x-' || n END, 'Audit', 'X', 'Archived' "
          "FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
          "SELECT n FROM c)");
  // The lower-case "x" leads to the same ids as "X". With no Active row in the table, the refusal
  // can come only from the search for an id.
  EXPECT_EQ(invoke("work_session_create", create_args("audit", "x")),
            failed("Could not generate a unique Work Session id."));

  // Two references that differ in case and punctuation share the base ws-inc-1234-core, so the
  // second gets -2. "?!" leaves nothing to build an id from and falls back to ws-device. The
  // archiving in between is needed, since a creation is refused while another Work Session is
  // Active.
  const std::vector<testing::InvokeAnswer> answers = invoke({
      {"work_session_create", create_args("audit", "INC-1234 / Core")},
      {"work_session_archive", R"({"workSessionId":"ws-inc-1234-core"})"},
      {"work_session_create", create_args("audit", "inc 1234 core")},
      {"work_session_archive", R"({"workSessionId":"ws-inc-1234-core-2"})"},
      {"work_session_create", create_args("audit", "?!")},
  });
  for (const auto& answer : answers) ASSERT_TRUE(answer.ok) << answer;
  // Nothing is deleted here, so rowid order is the order of creation; the filter hides the
  // thousand seeded rows.
  EXPECT_EQ(rows("SELECT id FROM work_sessions WHERE reference != 'X' ORDER BY rowid"),
            (std::vector<std::string>{"ws-inc-1234-core", "ws-inc-1234-core-2", "ws-device"}));
}

// Each case starts from one row: 10 seconds stored, an old paused_at, ended_at and
// archived_at where the status has them, and a span started 30 seconds ago when Active.
// The probe shows status, then paused_at, ended_at and archived_at as "-" (none), "old"
// (kept) or "new" (written now), whether a span runs, and the stored duration.
TEST_F(WorkSessionLifecycleCommands, EveryStatusAgainstEveryTarget) {
  // `expected` holds the probe's row for a change that goes through and the error text for one
  // that is refused.
  struct Case {
    std::string current, target, expected;
  };
  const std::string completed_refusal =
      "Completed Work Sessions are read-only. Archive them to hide from active work.";
  const std::string archived_refusal = "Archived Work Sessions cannot change lifecycle state.";
  // From Active, the 30 seconds of the span join the 10 stored, giving 40. Active to Active also
  // banks them and starts a new span. From Paused no span is running, so the 10 stay. Resuming
  // clears paused_at, while completing or archiving a paused one keeps it.
  const Case cases[] = {
      {"Active", "Active", "Active|-|-|-|span|40"},
      {"Active", "Paused", "Paused|new|-|-|-|40"},
      {"Active", "Completed", "Completed|-|new|-|-|40"},
      {"Active", "Archived", "Archived|-|-|new|-|40"},
      {"Paused", "Active", "Active|-|-|-|span|10"},
      {"Paused", "Paused", "Paused|new|-|-|-|10"},
      {"Paused", "Completed", "Completed|old|new|-|-|10"},
      {"Paused", "Archived", "Archived|old|-|new|-|10"},
      {"Completed", "Active", completed_refusal},
      {"Completed", "Paused", completed_refusal},
      {"Completed", "Completed", completed_refusal},
      {"Completed", "Archived", "Archived|old|old|new|-|10"},
      {"Archived", "Active", archived_refusal},
      {"Archived", "Paused", archived_refusal},
      {"Archived", "Completed", archived_refusal},
      {"Archived", "Archived", archived_refusal},
      // A status this system never writes moves as Paused does.
      {"Draft", "Active", "Active|-|-|-|span|10"},
      {"Draft", "Completed", "Completed|old|new|-|-|10"},
  };
  // A running span has gone on for the seconds the change itself took.
  const auto probe = [](std::int64_t slack) {
    // The null test has to come first: NULL LIKE '2000%' is NULL and would fall through to "new".
    // Durations from 40 to 40 plus the slack are shown as 40, so a slow run does not fail; a 10
    // lies outside that range and is shown as it is.
    return "SELECT status, "
           "CASE WHEN paused_at IS NULL THEN '-' WHEN paused_at LIKE '2000%' THEN 'old' ELSE 'new' END, "
           "CASE WHEN ended_at IS NULL THEN '-' WHEN ended_at LIKE '2000%' THEN 'old' ELSE 'new' END, "
           "CASE WHEN archived_at IS NULL THEN '-' WHEN archived_at LIKE '2000%' THEN 'old' "
           "ELSE 'new' END, "
           "CASE WHEN active_started_at IS NULL THEN '-' ELSE 'span' END, "
           "CASE WHEN active_duration_seconds BETWEEN 40 AND " + std::to_string(40 + slack) +
           " THEN 40 ELSE active_duration_seconds END FROM work_sessions";
  };
  for (const Case& c : cases) {
    // Started before the row is written, so that the slack covers all the time the span can have
    // gained since its start was set 30 seconds back.
    const testing::SecondsSince started;
    // A row left Active by the case before would block the changes to Active.
    run_sql("DELETE FROM work_sessions");
    const bool active = c.current == "Active";
    const bool ended = c.current == "Completed";
    const bool archived = c.current == "Archived";
    // Every status but Active gets an old paused_at, Completed and Draft included, so the probe
    // can tell a kept time from one written by the change.
    insert_work_session(
        "ws-1", c.current,
        ", active_duration_seconds, active_started_at, paused_at, ended_at, archived_at",
        std::string(", 10, ") + (active ? "datetime('now', '-30 seconds')" : "NULL") + ", " +
            (active ? "NULL" : "'2000-01-01 00:00:00'") + ", " +
            (ended ? "'2000-01-02 00:00:00'" : "NULL") + ", " +
            (archived ? "'2000-01-03 00:00:00'" : "NULL"));
    const auto answer = set_status("ws-1", c.target);
    if (answer.ok) {
      EXPECT_EQ(rows(probe(started.elapsed())).at(0), c.expected) << c.current << " -> " << c.target;
    } else {
      EXPECT_EQ(answer.text, c.expected) << c.current << " -> " << c.target;
      // A refused change must leave the status alone.
      EXPECT_EQ(rows("SELECT status FROM work_sessions").at(0), c.current);
    }
  }
}

TEST_F(WorkSessionLifecycleCommands, StatusTextsAndIdsAreJudgedBeforeAnyChange) {
  insert_work_session("ws-1", "Paused");
  insert_work_session("ws-2", "Active");
  // The same bad text gives the same error for an id that exists and one that does not, so the
  // text is judged before the lookup.
  EXPECT_EQ(set_status("ws-1", "resume"), failed("Unsupported Work Session status."));
  EXPECT_EQ(set_status("ws-missing", "resume"), failed("Unsupported Work Session status."));
  EXPECT_EQ(set_status("ws-missing", "paused"), failed("Work Session not found."));
  // The id is compared as given: the leading space makes it another id. The status in the next
  // check is trimmed and folded, so " OPEN " is read as Active and gets as far as the conflict
  // with ws-2.
  EXPECT_EQ(set_status(" ws-1", "paused"), failed("Work Session not found."));
  EXPECT_EQ(set_status("ws-1", " OPEN "),
            failed("A Work Session is already active: REF ws-2. Continue, pause, or finish it "
                   "before resuming another."));
  EXPECT_EQ(rows("SELECT id, status FROM work_sessions ORDER BY id"),
            (std::vector<std::string>{"ws-1|Paused", "ws-2|Active"}));

  EXPECT_TRUE(set_status("ws-2", "active").ok) << "the Active one itself is no obstacle";
  // CANCELLED is an accepted form of Archived, as the rows below show. It also ends the Active
  // state of ws-2, without which ws-1 could not be opened.
  EXPECT_TRUE(set_status("ws-2", "CANCELLED").ok);
  EXPECT_TRUE(set_status("ws-1", "open").ok);
  EXPECT_EQ(rows("SELECT id, status FROM work_sessions ORDER BY id"),
            (std::vector<std::string>{"ws-1|Active", "ws-2|Archived"}));
  EXPECT_EQ(invoke("work_session_archive", R"({"workSessionId":"ws-2"})"),
            failed("Archived Work Sessions cannot change lifecycle state."));
}

TEST_F(WorkSessionLifecycleCommands, ActiveTimeAddsUpOverSpansAndStopsWhenDone) {
  const testing::SecondsSince started;
  ASSERT_TRUE(invoke("work_session_create", create_args("audit", "R")).ok);
  back_date_span("ws-r", 100);
  ASSERT_TRUE(set_status("ws-r", "Paused").ok);
  // Resuming keeps the 100 seconds banked by the pause and starts a fresh span, so the second
  // back-dating adds 20 to them.
  ASSERT_TRUE(set_status("ws-r", "Active").ok);
  back_date_span("ws-r", 20);
  const auto completed = set_status("ws-r", "Completed");
  ASSERT_TRUE(completed.ok) << completed;
  const std::int64_t total = stored_duration("ws-r");
  // 100 + 20 is the least possible total; the real time spent in the two spans can add at most
  // what has elapsed since the test began.
  EXPECT_GE(total, 120);
  EXPECT_LE(total, 120 + started.elapsed());
  // The comma closes the number, so that 120 is not found inside 1200.
  EXPECT_NE(completed.text.find("\"activeDurationSeconds\":" + std::to_string(total) + ","),
            std::string::npos)
      << completed;
  // Nothing runs any more: a stale span start, had one been left, would be ignored.
  run_sql("UPDATE work_sessions SET active_started_at = datetime('now', '-500 seconds')");
  // Reading adds a running span only while the status is Active, so the 500 seconds must not show
  // up for a Completed one.
  EXPECT_NE(invoke("work_session_get", R"({"workSessionId":"ws-r"})")
                .text.find("\"activeDurationSeconds\":" + std::to_string(total) + ","),
            std::string::npos);
}

TEST_F(WorkSessionLifecycleCommands, AnUnreadableSpanStartCountsAsNothingAndDoesNotTrapTheSession) {
  // SQLite's date functions give NULL for such a text, and 7 + NULL would be NULL. The pause has
  // to count the span as zero, keep the 7 and still clear the start.
  insert_work_session("ws-1", "Active", ", active_duration_seconds, active_started_at",
                      ", 7, 'not a time'");
  const auto paused = set_status("ws-1", "paused");
  ASSERT_TRUE(paused.ok) << paused;
  EXPECT_EQ(rows("SELECT status, active_duration_seconds, active_started_at FROM work_sessions"),
            std::vector<std::string>{"Paused|7|NULL"});
}

// The counted seconds stop at the 64-bit limit: a sum past it would be stored as a REAL that
// no later read of the Work Session accepts.
TEST_F(WorkSessionLifecycleCommands, ActiveTimeStopsAtTheLargestIntegerInsteadOfOverflowing) {
  // The stored value is 807 below the 64-bit maximum, so a span of 3600 seconds would pass it.
  insert_work_session("ws-1", "Active", ", active_duration_seconds, active_started_at",
                      ", 9223372036854775000, datetime('now', '-3600 seconds')");
  // The read adds the running span without storing it, so it needs the same limit as the status
  // changes.
  const auto read = invoke("work_session_get", R"({"workSessionId":"ws-1"})");
  ASSERT_TRUE(read.ok) << read;
  EXPECT_NE(read.text.find("\"activeDurationSeconds\":9223372036854775807,"), std::string::npos)
      << read;
  // Pausing reaches the limit from below. Completing then adds another 3600 seconds to a value
  // already at the limit, which must stay there. Before the change to Active the row is paused, so
  // the start set here is a stale one.
  for (const char* status : {"Paused", "Active", "Completed"}) {
    back_date_span("ws-1", 3600);
    const auto changed = set_status("ws-1", status);
    ASSERT_TRUE(changed.ok) << status << ": " << changed;
  }
  // The type is checked as well, since SQLite turns an integer sum that overflows into a REAL.
  EXPECT_EQ(
      rows("SELECT typeof(active_duration_seconds), active_duration_seconds FROM work_sessions"),
      std::vector<std::string>{"integer|9223372036854775807"});
}

// The answer is read before the commit: a status change whose Work Session cannot be read back
// is undone, not kept behind the error.
TEST_F(WorkSessionLifecycleCommands, AChangeWhoseAnswerCannotBeReadIsUndone) {
  // 1.5 has no integer form, so SQLite keeps it as a REAL even in an integer column, and reading
  // the record back fails after the update has run.
  insert_work_session("ws-1", "Paused", ", last_cloud_trace_revision", ", 1.5");
  EXPECT_EQ(invoke("work_session_archive", R"({"workSessionId":"ws-1"})"),
            failed("Inventory database error: Invalid column type Real at index: 25, name: "
                   "last_cloud_trace_revision"));
  // This also tests the undo of the archiving: had it been kept, the answer here would be the
  // refusal for an Archived Work Session.
  EXPECT_EQ(set_status("ws-1", "Active"),
            failed("Inventory database error: Invalid column type Real at index: 25, name: "
                   "last_cloud_trace_revision"));
  // Both times are still null, so neither failed change left part of its update behind.
  EXPECT_EQ(rows("SELECT status, archived_at, active_started_at FROM work_sessions"),
            std::vector<std::string>{"Paused|NULL|NULL"});
}

}  // namespace
}  // namespace halvion
