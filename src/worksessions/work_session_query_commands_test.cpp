// Reading Work Sessions back: one by id, the list and the search, through the real program
// over a small fixture put in place with SQL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::failed;
using testing::ids_in;

using Ids = std::vector<std::string>;

class WorkSessionQueryCommands : public testing::WorkSessionInvokeTest {
 protected:
  // Seven Work Sessions: one of each status (two Paused) and one with a status this system
  // never writes, with "acme" in different fields.
  void insert_fixture() {
    // The starts run against the wanted order: Draft ws-f is the newest of all and must come last,
    // and ws-c starts a day after ws-b, so neither a sort by date alone nor one by id gives the
    // expected lists.
    run_sql("INSERT INTO work_sessions (id, status, started_at, session_type, reference, "
            "customer, circuit_service, product, objective, engineer) VALUES "
            "('ws-a', 'Active', '2024-01-05 10:00:00', 'Troubleshooting', 'A', 'Acme Corp', '', "
            "'', '', ''), "
            "('ws-b', 'Paused', '2024-01-03 10:00:00', 'Review', 'B', '', '', '', "
            "'check aCmE link', ''), "
            "('ws-c', 'Paused', '2024-01-04 10:00:00', 'Review', 'C', '', '', 'ACME box', '', "
            "'acme'), "
            "('ws-d', 'Completed', '2024-01-06 10:00:00', 'Audit', 'D', '', '', '', '', ''), "
            "('ws-e', 'Archived', '2024-01-07 10:00:00', 'Investigation', 'ACME-9', '', '', '', "
            "'', ''), "
            "('ws-f', 'Draft', '2024-01-08 10:00:00', 'Change', 'F', '', '', '', '', ''), "
            "('ws-g', 'Archived', '2024-01-02 10:00:00', 'Change', 'G', '', 'acme-circuit', '', "
            "'', '')");
  }
  // The request is spliced in as JSON text, so a case can pass an object or an array. The whole
  // answer comes back as text, a failure as a JSON string with its quotes.
  std::string search(const std::string& request_json) {
    return raw_answer("work_session_search", R"({"request":)" + request_json + "}");
  }
};

TEST_F(WorkSessionQueryCommands, SearchFiltersOrdersAndStopsAtTheLimit) {
  insert_fixture();
  struct Case {
    std::string request;
    Ids expected;
  };
  // Status rank comes first, with the unknown Draft after Archived; within a rank the latest start
  // leads: ws-c of 4 January before ws-b of the 3rd, ws-e of the 7th before ws-g of the 2nd.
  const Ids all = {"ws-a", "ws-c", "ws-b", "ws-d", "ws-e", "ws-g", "ws-f"};
  // Blank text counts as no filter, and so does "all" in either case. A limit below 1 is raised to
  // 1, even the smallest 64-bit integer. The array gives the fields by position: query "acme" and
  // status "archived" leave ws-e and ws-g, null filters nothing, and the limit of 1 keeps ws-e.
  // The \n and \t in the raw strings are JSON escapes, so they reach the command as white space to
  // trim.
  const Case cases[] = {
      {"{}", all},
      {R"({"status":"ALL","sessionType":"all"})", all},
      {R"({"status":" \t ","sessionType":""})", all},
      {R"({"query":"   "})", all},
      // Reference, customer, circuit or service and objective; not product or engineer.
      {R"({"query":"  ACME "})", {"ws-a", "ws-b", "ws-e", "ws-g"}},
      {R"({"query":"acme corp\n"})", {"ws-a"}},
      {R"({"status":"cancelled"})", {"ws-e", "ws-g"}},
      {R"({"status":"paused"})", {"ws-c", "ws-b"}},
      {R"({"sessionType":"validation"})", {"ws-c", "ws-b"}},
      {R"({"sessionType":"Investigation"})", {"ws-e"}},
      {R"({"sessionType":"change","query":"acme"})", {"ws-g"}},
      {R"({"limit":2})", {"ws-a", "ws-c"}},
      {R"({"limit":0})", {"ws-a"}},
      {R"({"limit":-9223372036854775808})", {"ws-a"}},
      // The walk stops at the second match, before the Archived ones.
      {R"({"query":"acme","limit":2})", {"ws-a", "ws-b"}},
      {R"(["acme", "archived", null, 1])", {"ws-e"}},
  };
  for (const Case& c : cases) {
    const std::string answer = search(c.request);
    // A list starts with a bracket and a failure with a quote, so a refused request shows its
    // message here and not just as a wrong list of ids.
    EXPECT_EQ(answer.front(), '[') << c.request << ": " << answer;
    EXPECT_EQ(ids_in(answer), c.expected) << c.request;
  }
  // Seven rows are too few to reach the list's limit, so it must equal the unfiltered search.
  EXPECT_EQ(ids_in(raw_answer("work_session_list")), all);
}

TEST_F(WorkSessionQueryCommands, AnUnknownFilterOrAnUnreadableRowFailsTheWholeSearch) {
  insert_fixture();
  // The query alone would find four rows: an unknown status is refused, not taken as matching
  // nothing.
  EXPECT_EQ(search(R"({"status":"done","query":"acme"})"), R"("Unsupported Work Session status.")");
  EXPECT_EQ(search(R"({"sessionType":"Ä"})"), R"("Unsupported Work Session type.")");

  // A row the filter would drop still fails the walk that reaches it, as a load would.
  run_sql("UPDATE work_sessions SET engineer = x'00' WHERE id = 'ws-d'");
  // SQLite keeps a blob as a blob even in a text column, so reading engineer as text fails. The
  // message carries the column's position as well as its name, so moving engineer among the
  // selected columns changes this text.
  const std::string unreadable =
      R"("Inventory database error: Invalid column type Blob at index: 7, name: engineer")";
  // ws-a is the one Active row and comes first, but one match is short of the default limit of
  // 100, so the walk goes on through ws-c and ws-b to the broken ws-d.
  EXPECT_EQ(search(R"({"status":"active"})"), unreadable);
  EXPECT_EQ(search(R"({"query":"acme"})"), unreadable);
  // The walk that stops before it does not read it.
  EXPECT_EQ(ids_in(search(R"({"limit":2})")), (Ids{"ws-a", "ws-c"}));
}

TEST_F(WorkSessionQueryCommands, LimitsAreClampedAndTheListAnswersAHundred) {
  // 600 Paused ones and one Active one started first: the Active one still leads.
  run_sql("INSERT INTO work_sessions (id, session_type, reference, status, started_at) "
          "VALUES ('ws-active', 'Audit', 'A', 'Active', '2000-01-01 00:00:00')");
  // The recursive query counts n from 1 to 600 and each row starts n minutes into 2024, so a
  // higher number means a later start.
  run_sql("INSERT INTO work_sessions (id, session_type, reference, status, started_at) "
          "SELECT 'ws-' || n, 'Audit', 'R' || n, 'Paused', datetime('2024-01-01', '+' || n || "
          "' minutes') FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
          "WHERE n < 600) SELECT n FROM c)");
  // The Active row and 99 Paused ones fill the hundred: ws-600 down to ws-502 (600 - 98).
  const Ids listed = ids_in(raw_answer("work_session_list"));
  // This must be an ASSERT: the indexes below would read past the end of a shorter list.
  ASSERT_EQ(listed.size(), 100u);
  EXPECT_EQ(listed[0], "ws-active");
  EXPECT_EQ(listed[1], "ws-600");
  EXPECT_EQ(listed[99], "ws-502");
  // The table holds 601 rows, so 500 is the upper clamp and not the end of the data.
  EXPECT_EQ(ids_in(search(R"({"limit":1000})")).size(), 500u);
  EXPECT_EQ(ids_in(search(R"({"limit":500})")).size(), 500u);
  EXPECT_EQ(ids_in(search("{}")).size(), 100u);
}

TEST_F(WorkSessionQueryCommands, GetAnswersTheRunningDurationAndTheOpenLinksOldestFirst) {
  // Taken before the row is written, so the upper bound below covers all the time between the
  // insert and the read.
  const testing::SecondsSince started;
  // 30 stored seconds and a span already open for 90 make 120 at the moment of the insert.
  insert_work_session("ws-1", "Active", ", active_duration_seconds, active_started_at",
                      ", 30, datetime('now', '-90 seconds')");
  insert_work_session("ws-future", "Paused", ", active_duration_seconds", ", 5");
  run_sql("INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip, "
          "terminal_session_id, linked_at, unlinked_at) VALUES "
          "('ws-1', 'd2', 'R2', '10.0.0.2', 'term-2', '2024-01-02 00:00:00', NULL), "
          "('ws-1', 'd3', 'R3', '10.0.0.3', '', '2024-01-03 00:00:00', '2024-01-04 00:00:00'), "
          "('ws-1', 'd1', 'R1', '10.0.0.1', '', '2024-01-01 00:00:00', NULL)");
  const std::string got = raw_answer("work_session_get", R"({"workSessionId":"ws-1"})");
  const std::size_t duration = got.find("\"activeDurationSeconds\":");
  ASSERT_NE(duration, std::string::npos);
  // 24 is the length of the key with its two quotes and colon (21 + 2 + 1); stoi then stops at the
  // first character that is not a digit.
  const int seconds = std::stoi(got.substr(duration + 24));
  EXPECT_GE(seconds, 120);
  EXPECT_LE(seconds, 120 + started.elapsed());
  // d1 is inserted last but was linked first, so it leads; d3 has an unlinked_at and is left out.
  // An empty terminal_session_id is answered as null. The closing brackets also pin linkedDevices
  // as the last field.
  EXPECT_NE(got.find(R"("linkedDevices":[{"deviceId":"d1","hostname":"R1",)"
                          R"("managementIp":"10.0.0.1","terminalSessionId":null,)"
                          R"("linkedAt":"2024-01-01 00:00:00"},{"deviceId":"d2","hostname":"R2",)"
                          R"("managementIp":"10.0.0.2","terminalSessionId":"term-2",)"
                          R"("linkedAt":"2024-01-02 00:00:00"}]})"),
            std::string::npos)
      << got;

  // A span that starts in the future counts as nothing.
  run_sql("UPDATE work_sessions SET active_started_at = datetime('now', '+1 hour') "
          "WHERE id = 'ws-1'");
  // The stored 30 seconds stay as they are, with no negative hour added. The comma keeps 30 from
  // matching 300.
  EXPECT_NE(raw_answer("work_session_get", R"({"workSessionId":"ws-1"})")
                .find("\"activeDurationSeconds\":30,"),
            std::string::npos);

  // The row ws-1 is still there; the trailing space alone makes the id unknown.
  EXPECT_EQ(invoke("work_session_get", R"({"workSessionId":"ws-1 "})"),
            failed("Work Session not found."));
}

}  // namespace
}  // namespace halvion
