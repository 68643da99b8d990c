// Timeline events end to end through the real program over a real database file, and the
// row id generator on a fixed clock.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "worksessions/row_id.h"
#include "worksessions/testing/work_session_invoke_fixture.h"
#include "worksessions/timeline_event_type.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using TimelineCommands = testing::WorkSessionInvokeTest;

// An event of `type`; `more` adds keys (",\"workSessionId\":\"ws\"").
std::string event_args(const std::string& type, const std::string& more = "") {
  // Both texts are pasted in unescaped, and `more` lands inside the event object after the
  // summary, so it must begin with a comma and be valid JSON.
  return R"({"event":{"eventType":")" + type + R"(","summary":"did a thing")" + more + "}}";
}

// The database form has a space between date and time and no fraction or zone. Used with
// regex_match, it therefore refuses a time in the page's form, such as 2024-05-01T09:00:00.000Z.
const std::regex kDatabaseNow(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

TEST(TimelineEventType, IsTrimmedAndFoldedInAsciiOnlyWithNoAliases) {
  struct Case {
    const char* input;
    const char* stored;  // nullptr: refused
  };
  // The ideographic space and the line separator around the third input are trimmed as Unicode
  // white space. A space inside a text is not turned into an underscore, and a missing underscore
  // is not forgiven.
  const Case cases[] = {
      {" OUTPUT_Received\t", "output_received"},
      {"work_session_created", "work_session_created"},
      {"\u3000Provisioning_Activity\u2028", "provisioning_activity"},
      {"output received", nullptr},
      {"commandexecuted", nullptr},
      {"command", nullptr},
      {"", nullptr},
      {"\u200bnote_added", nullptr},   // a zero-width space is not white space
      {"NOTE_ADDED\u212a", nullptr},   // nor does the Kelvin sign fold to k
  };
  for (const Case& c : cases) {
    Result<std::string> type = normalize_timeline_event_type(c.input);
    if (c.stored) {
      ASSERT_TRUE(type.ok()) << c.input << ": " << type.error();
      EXPECT_EQ(*type, c.stored);
    } else {
      EXPECT_EQ(type.error(), "Unsupported timeline event type.") << c.input;
    }
  }
}

TEST_F(TimelineCommands, RecordTrimsIdentityTextsAndKeepsTerminalTextsAsSent) {
  insert_work_session("ws", "Active");
  // Each kind of text is sent with white space around it: identity texts and the command must come
  // back trimmed, blank ones as null, and the two output texts unchanged. In these raw strings \n
  // and \r are JSON escapes, decoded by the program and not by the compiler.
  const std::string recorded = raw_answer(
      "operational_timeline_record",
      R"({"event":{"workSessionId":" ws ","eventType":" Output_Received ","deviceId":" r1 ",)"
      R"("hostname":" core ","managementIp":" ","terminalSessionId":"","sessionHistoryId":null,)"
      R"("command":" show clock ","output":" 10:00 \n","rawTerminalOutput":"\r\n10:00 ",)"
      R"("outputSummary":{"outputLines":1,"outputBytes":7,"hasOutput":true,"hasError":false,)"
      R"("hasWarning":false,"truncated":false},"summary":" clock read ",)"
      R"("occurredAt":" 2024-05-01T10:00:00.000Z "}})");
  // The record in its own key order, as the page gets it.
  const std::regex answer(
      R"(\{"id":"tl-\d{19}","workSessionId":"ws","eventType":"output_received","deviceId":"r1",)"
      R"("hostname":"core","managementIp":null,"terminalSessionId":null,"sessionHistoryId":null,)"
      R"("command":"show clock","output":" 10:00 \\n","rawTerminalOutput":"\\r\\n10:00 ",)"
      R"("outputSummary":\{"outputLines":1,"outputBytes":7,"hasOutput":true,"hasError":false,)"
      R"("hasWarning":false,"truncated":false\},"summary":"clock read",)"
      R"("occurredAt":"2024-05-01T10:00:00.000Z"\})");
  // The whole answer must match, so an added, missing or reordered key fails the test. Only the
  // id's 19 digits are left open, as they come from the clock.
  EXPECT_TRUE(std::regex_match(recorded, answer)) << recorded;
  // The summary column holds the compact text in its own key order.
  EXPECT_EQ(rows("SELECT output_summary_json, terminal_session_id IS NULL FROM "
                 "operational_timeline_events"),
            (std::vector<std::string>{R"({"outputLines":1,"outputBytes":7,"hasOutput":true,)"
                                      R"("hasError":false,"hasWarning":false,"truncated":false}|1)"}));
}

TEST_F(TimelineCommands, RecordRefusesInOrderAndWritesNothing) {
  // The end time matters as much as the status: the guard compares an event's time with it, so
  // 12:05 in the cases below falls after the end.
  insert_work_session("done", "Completed", ", ended_at", ", '2024-05-01 12:00:00'");
  struct Case {
    std::string args;
    std::string error;
  };
  // The first two cases each break two rules, and the error shows which is checked first: the type
  // before the summary, the summary before the Work Session. A paused event still needs an
  // existing Work Session, and a created event is not among the lifecycle types, so it meets the
  // full guard. In the last case the arguments cannot be decoded, so the command itself does not
  // run.
  const Case cases[] = {
      {R"({"event":{"eventType":"note","summary":" "}})", "Unsupported timeline event type."},
      {R"({"event":{"eventType":"note_added","summary":"\n","workSessionId":"ghost"}})",
       "Timeline event summary is required."},
      {event_args("note_added", R"(,"workSessionId":"ghost")"), "Work Session not found."},
      {event_args("work_session_paused", R"(,"workSessionId":"ghost")"),
       "Work Session not found."},
      {event_args("note_added",
                  R"(,"workSessionId":"done","occurredAt":"2024-05-01T12:05:00.000Z")"),
       "Completed Work Sessions cannot receive new timeline events."},
      // Timed now: no time for the guard, so a finished Work Session refuses it.
      {event_args("note_added", R"(,"workSessionId":"done")"),
       "Completed Work Sessions cannot receive new timeline events."},
      {event_args("work_session_created",
                  R"(,"workSessionId":"done","occurredAt":"CURRENT_TIMESTAMP")"),
       "Completed Work Sessions cannot receive new timeline events."},
      {R"({"event":{"eventType":"note_added"}})",
       "invalid args `event` for command `operational_timeline_record`: missing field `summary`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invoke("operational_timeline_record", c.args), failed(c.error)) << c.args;
  }
  // One count after the loop covers all the cases, since a row left by one refusal would still be
  // there.
  EXPECT_EQ(rows("SELECT count(*) FROM operational_timeline_events"),
            std::vector<std::string>{"0"});
}

TEST_F(TimelineCommands, TheTimeDecidesWhatAFinishedWorkSessionTakesAndNowIsTheDatabaseClock) {
  // A Completed Work Session takes an event only up to its end, while a Paused one also takes
  // events timed now.
  insert_work_session("done", "Completed", ", ended_at", ", '2024-05-01 12:00:00'");
  insert_work_session("paused", "Paused");
  struct Case {
    std::string more;
    std::string stored;  // empty: the database's own "now"
  };
  // The first two cases lie before the end and exactly on it, and both are accepted and stored as
  // sent. The next three all mean now: no time, a blank one, and CURRENT_TIMESTAMP with spaces
  // around it. Without a Work Session no guard looks at the time, so even "whenever" is stored as
  // it stands.
  const Case cases[] = {
      {R"(,"workSessionId":"done","occurredAt":"2024-05-01T09:00:00.000Z")",
       "2024-05-01T09:00:00.000Z"},
      {R"(,"workSessionId":"done","occurredAt":"2024-05-01T12:00:00.000Z")",
       "2024-05-01T12:00:00.000Z"},
      {R"(,"workSessionId":"paused")", ""},
      {R"(,"workSessionId":"paused","occurredAt":"  ")", ""},
      {R"(,"workSessionId":"paused","occurredAt":" CURRENT_TIMESTAMP ")", ""},
      {R"(,"workSessionId":"  ","occurredAt":"whenever")", "whenever"},
      {R"(,"workSessionId":null)", ""},
  };
  for (const Case& c : cases) {
    const InvokeAnswer recorded = invoke("operational_timeline_record", event_args("note_added", c.more));
    ASSERT_TRUE(recorded.ok) << c.more << ": " << recorded.text;
  }
  // A lifecycle event records the change that just ended the Work Session.
  ASSERT_TRUE(invoke("operational_timeline_record",
                     event_args(" WORK_SESSION_COMPLETED ", R"(,"workSessionId":"done")"))
                  .ok);
  // Row order is the order of insertion, so stored[i] belongs to cases[i], and the lifecycle event
  // comes last as the one extra row.
  const std::vector<std::string> stored =
      rows("SELECT occurred_at FROM operational_timeline_events ORDER BY rowid");
  // This has to stop the test on a mismatch, because the loop below indexes the rows by case.
  ASSERT_EQ(stored.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].stored.empty()) {
      // The clock's value cannot be known beforehand, so only its form is checked.
      EXPECT_TRUE(std::regex_match(stored[i], kDatabaseNow)) << cases[i].more << ": " << stored[i];
    } else {
      EXPECT_EQ(stored[i], cases[i].stored) << cases[i].more;
    }
  }
  // The two rows are the cases with a blank and a null Work Session id; a blank id must not be
  // stored as text.
  EXPECT_EQ(rows("SELECT count(*) FROM operational_timeline_events WHERE work_session_id IS NULL"),
            std::vector<std::string>{"2"});
}

TEST_F(TimelineCommands, ListsTheTwentyLatestByTheInstantWhicheverFormItIsWrittenIn) {
  insert_work_session("ws", "Active");
  insert_work_session("empty", "Active");
  std::string values;
  // Counting from 10 keeps the seconds at two digits without padding. Each row ends in a comma,
  // which joins it to the fixed rows of the statement below.
  for (int i = 10; i < 30; ++i) {
    values += "('old-" + std::to_string(i) + "', 'ws', 'note_added', 's', '2024-04-01T00:00:" +
              std::to_string(i) + ".000Z', '2024-05-01 00:00:00'),";
  }
  // Compared as text, db-now would sort behind iso-early, because a space comes before T, although
  // 10:00 is later than 09:00. The two tie rows share the instant of old-29 and differ from it
  // only in when they were created, one a day earlier and one a second later.
  run_sql("INSERT INTO operational_timeline_events (id, work_session_id, event_type, summary, "
          "occurred_at, created_at) VALUES " + values +
          "('iso-late', 'ws', 'note_added', 's', '2024-05-01T11:00:00.000Z', '2024-05-01 00:00:00'),"
          "('db-now', 'ws', 'note_added', 's', '2024-05-01 10:00:00', '2024-05-01 00:00:00'),"
          "('iso-early', 'ws', 'note_added', 's', '2024-05-01T09:00:00.000Z', '2024-05-01 00:00:00'),"
          "('tie-old', NULL, 'note_added', 's', '2024-04-01T00:00:29.000Z', '2024-04-30 00:00:00'),"
          "('tie-new', NULL, 'note_added', 's', '2024-04-01T00:00:29.000Z', '2024-05-01 00:00:01')");
  auto ids = [&](const std::string& args) {
    return testing::ids_in(raw_answer("operational_timeline_list", args));
  };
  const std::vector<std::string> of_ws = ids(R"({"workSessionId":" ws "})");
  ASSERT_EQ(of_ws.size(), 20u);
  EXPECT_EQ(std::vector<std::string>(of_ws.begin(), of_ws.begin() + 4),
            (std::vector<std::string>{"iso-late", "db-now", "iso-early", "old-29"}));
  // The Work Session has 23 events. After the three of May, 17 places remain for the old ones,
  // which are filled from old-29 down to old-13.
  EXPECT_EQ(of_ws.back(), "old-13");
  // Without a Work Session: every event, of one or of none; equal times, the later made first.
  for (const char* args : {"{}", R"({"workSessionId":null})", R"({"workSessionId":" "})"}) {
    const std::vector<std::string> all = ids(args);
    ASSERT_EQ(all.size(), 20u) << args;
    // The three events of May come first again, so the tied ones stand at positions 3 to 5,
    // ordered by creation time.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.begin() + 6),
              (std::vector<std::string>{"tie-new", "old-29", "tie-old"}))
        << args;
  }
  // A known Work Session without events gives an empty list, while an unknown one is an error.
  EXPECT_EQ(invoke("operational_timeline_list", R"({"workSessionId":"empty"})"), answered("[]"));
  EXPECT_EQ(invoke("operational_timeline_list", R"({"workSessionId":"ghost"})"),
            failed("Work Session not found."));
}

using RowIds = testing::InventoryDatabaseTest;

TEST_F(RowIds, ATakenIdGetsTheNextCounterOfTheSameClockReading) {
  // These nanoseconds since 1970 are the digits of the ids expected below. A fixed reading makes
  // the collision certain, which the real clock could not.
  const std::chrono::system_clock::time_point reading{std::chrono::nanoseconds(1700000000123456789)};
  testing::run(db(), "INSERT INTO operational_timeline_events (id, event_type, occurred_at) "
                     "VALUES ('tl-1700000000123456789', 'note_added', 't')");
  auto next = generate_row_id_at(db(), kTimelineEventIds, reading);
  ASSERT_TRUE(next.ok()) << next.error();
  // The plain id counts as the first try, so the first suffix is 2.
  EXPECT_EQ(*next, "tl-1700000000123456789-2");
  // The evidence table is another table: the same reading is free there.
  auto evidence = generate_row_id_at(db(), kEvidenceIds, reading);
  ASSERT_TRUE(evidence.ok()) << evidence.error();
  EXPECT_EQ(*evidence, "ev-1700000000123456789");

  // Adds the suffixes 2 to 1000, which are 999 rows. With the plain id already stored, 1000 ids of
  // this reading are taken, and the generator must give up with an error instead of searching on.
  testing::run(db(), "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                     "INSERT INTO operational_timeline_events (id, event_type, occurred_at) "
                     "SELECT 'tl-1700000000123456789-' || i, 'note_added', 't' FROM n");
  EXPECT_EQ(generate_row_id_at(db(), kTimelineEventIds, reading).error(),
            "Could not generate a unique tl id.");

  // One second before 1970 gives a negative count, which must be refused and not written into an
  // id.
  const std::chrono::system_clock::time_point before_1970{std::chrono::seconds(-1)};
  const Result<std::string> early = generate_row_id_at(db(), kTimelineEventIds, before_1970);
  ASSERT_FALSE(early.ok());
  // Only the start of the message is compared, which leaves its detail free to change.
  EXPECT_EQ(early.error().rfind("System clock error: ", 0), 0u) << early.error();
}

}  // namespace
}  // namespace halvion
