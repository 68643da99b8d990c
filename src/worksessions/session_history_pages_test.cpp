// The Session History dialog's reads and actions on stored commands: the real program over a
// real database file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "records/engine/record.h"
#include "records/json/json_value_reader.h"
#include "records/session_history_page_records.h"
#include "store/testing/sql_probe.h"
#include "worksessions/session_history_pages.h"
#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;

// Tests go through `invoke` with JSON, as a caller would, and use direct SQL only to set up states
// or look at rows. `store` writes a recording through the save command and `page` turns an answer
// back into records.
class SessionHistoryPages : public testing::WorkSessionInvokeTest {
 protected:
  // Recording `id` on `host` with one command a second from `first_second` on, each named
  // "{prefix} {n}"; `flags` gives a command's has_output/warning/error/truncated.
  void store(const std::string& id, const std::string& host, int commands, int first_second,
             const std::string& prefix = "show interface") {
    // The flags follow from the command's number: output is always present, warnings never, errors
    // on even numbers and truncation on multiples of three. The totals expected in the tests are
    // worked out from this.
    std::string list;
    for (int i = 0; i < commands; ++i) {
      const int second = first_second + i;
      char time[40];
      // Second 75 becomes 10:01:15. The fixed width matters, because pages are ordered by the
      // timestamp as text.
      std::snprintf(time, sizeof time, "2024-05-01T10:%02d:%02d.000Z", second / 60, second % 60);
      // `prefix` goes into the JSON unescaped, so a caller must escape quotes and backslashes
      // itself.
      list += std::string(list.empty() ? "" : ",") + R"({"command":")" + prefix + " " +
              std::to_string(i) + R"(","timestamp":")" + time + R"(","output":"line )" +
              std::to_string(i) + R"(","outputBytes":6,"outputTruncated":)" +
              (i % 3 == 0 ? "true" : "false") + R"(,"outputSummary":{"outputLines":1,)"
              R"("outputBytes":6,"hasOutput":true,"hasError":)" +
              (i % 2 == 0 ? "true" : "false") + R"(,"hasWarning":false,"truncated":)" +
              (i % 3 == 0 ? "true" : "false") + "}}";
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(invoke("session_history_save",
                     R"({"session":{"id":")" + id + R"(","deviceId":"d","hostname":")" + host +
                         R"(","managementIp":"10.0.0.1","vendor":"v","role":"r","location":"l",)"
                         R"("startedAt":"2024-05-01T10:00:00.000Z","status":"ended","commands":[)" +
                         list + "]}}"),
              answered("null"));
  }

  // The page `query` asks for, read back from the answer.
  SessionHistoryPage page(const std::string& query) {
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. An
    // unreadable answer gives an empty page, so the caller's own checks then run on that.
    const InvokeAnswer got = invoke("session_history_page", R"({"query":)" + query + "}");
    EXPECT_TRUE(got.ok) << got.text;
    Result<JsonValue> value = parse_json_value(got.text);
    if (!value.ok()) return {};
    Result<SessionHistoryPage> read = read_kind_from_json_value<SessionHistoryPage>(*value);
    EXPECT_TRUE(read.ok()) << got.text;
    return read.ok() ? *read : SessionHistoryPage{};
  }
};

// A page's commands as "{recording}#{number} {command}".
std::vector<std::string> commands_of(const SessionHistoryPage& page) {
  std::vector<std::string> found;
  for (const SessionHistoryPageEntry& entry : page.entries) {
    found.push_back(entry.session_history_id + "#" + std::to_string(entry.command_index) + " " +
                    entry.command.command);
  }
  return found;
}

// Written by hand with the field names the query expects. The values are not escaped, which suits
// the plain ids and times used here.
std::string cursor_json(const SessionHistoryPageCursor& cursor) {
  return R"({"timestamp":")" + cursor.timestamp + R"(","sessionHistoryId":")" +
         cursor.session_history_id + R"(","commandIndex":)" +
         std::to_string(cursor.command_index) + "}";
}

TEST_F(SessionHistoryPages, PagesGoNewestFirstFromTheCursorAndReachEveryCommandOnce) {
  // Two recordings whose commands share their times, so the order falls to the id and number.
  store("rec-a", "r1", 5, 0);
  // Starts at second 2, so its commands 0, 1 and 2 share their times with commands 2, 3 and 4 of
  // rec-a.
  store("rec-b", "r2", 3, 2);
  std::vector<std::string> all;
  std::string query = R"({"limit":3})";
  SessionHistoryPage first = page(query);
  ASSERT_TRUE(first.totals.has_value());
  // Errors fall on commands 0, 2 and 4 of rec-a and 0 and 2 of rec-b, making 5. Truncation falls
  // on 0 and 3 of rec-a and 0 of rec-b, making 3.
  EXPECT_EQ(*first.totals, (SessionHistoryTotals{.commands = 8, .with_output = 8, .warnings = 0,
                                                 .errors = 5, .truncated = 3}));
  EXPECT_TRUE(first.has_recordings);
  SessionHistoryPage current = first;
  // Eight commands at three a page come as 3, 3 and 2. The cursor is taken from each answer, so
  // the loop also shows that the last page carries none.
  for (;;) {
    for (const std::string& line : commands_of(current)) all.push_back(line);
    if (!current.next) break;
    current = page(R"({"limit":3,"after":)" + cursor_json(*current.next) + "}");
    EXPECT_FALSE(current.totals.has_value()) << "only the first page counts";
  }
  // At equal times the later recording id comes first, so rec-b#2 precedes rec-a#4. A command lost
  // or repeated at a page border would show up here.
  EXPECT_EQ(all, (std::vector<std::string>{
                     "rec-b#2 show interface 2", "rec-a#4 show interface 4",
                     "rec-b#1 show interface 1", "rec-a#3 show interface 3",
                     "rec-b#0 show interface 0", "rec-a#2 show interface 2",
                     "rec-a#1 show interface 1", "rec-a#0 show interface 0"}));
  EXPECT_EQ(first.entries.front().hostname, "r2");
  EXPECT_EQ(first.entries.front().management_ip, "10.0.0.1");

  // The recordings the page shows from what it holds are left out, of the totals too.
  const SessionHistoryPage without_a = page(R"({"excludeSessionHistoryIds":["rec-a"]})");
  EXPECT_EQ(commands_of(without_a),
            (std::vector<std::string>{"rec-b#2 show interface 2", "rec-b#1 show interface 1",
                                      "rec-b#0 show interface 0"}));
  // The three commands of rec-b alone: the exclusion applies to the stored totals as well as to
  // the page.
  EXPECT_EQ(without_a.totals->commands, 3u);
  EXPECT_FALSE(without_a.next.has_value());
  // A limit out of range is brought into it.
  EXPECT_EQ(page(R"({"limit":0})").entries.size(), 1u);
}

TEST_F(SessionHistoryPages, ASearchKeepsTheCommandsWhoseTextHoldsIt) {
  store("rec-a", "r1", 3, 0, "show ip bgp");
  // The C++ literal leaves \" in the JSON, so the stored command reads ping 10%_"x 0, holding both
  // LIKE wildcards and a quote.
  store("rec-b", "r2", 2, 10, "ping 10%_\\\"x");
  struct Case {
    std::string search;
    std::vector<std::string> expected;
  };
  // Both search paths are covered: three or more characters after trimming go to the text index,
  // "%_", "2" and "OR" go to LIKE, and blanks mean no search. "OR" is in no stored command, so it
  // must find nothing.
  const std::vector<Case> cases = {
      {"IP BGP 1", {"rec-a#1 show ip bgp 1"}},        // through the text index, any case
      {" bgp ", {"rec-a#2 show ip bgp 2", "rec-a#1 show ip bgp 1", "rec-a#0 show ip bgp 0"}},
      {"%_", {"rec-b#1 ping 10%_\"x 1", "rec-b#0 ping 10%_\"x 0"}},  // wildcards are text
      {"\\\"x 0", {"rec-b#0 ping 10%_\"x 0"}},  // the index's quote is text too
      {"2", {"rec-a#2 show ip bgp 2"}},             // short: read along the page index
      {"OR", {}},
      {"   ", {"rec-b#1 ping 10%_\"x 1", "rec-b#0 ping 10%_\"x 0",
               "rec-a#2 show ip bgp 2", "rec-a#1 show ip bgp 1", "rec-a#0 show ip bgp 0"}},
  };
  for (const Case& c : cases) {
    const SessionHistoryPage found = page(R"({"search":")" + c.search + "\"}");
    EXPECT_EQ(commands_of(found), c.expected) << c.search;
    ASSERT_TRUE(found.totals.has_value()) << c.search;
    // The totals come from a statement of their own, so this checks that it filters as the page
    // does. Every result fits on one page, which makes the two counts comparable.
    EXPECT_EQ(found.totals->commands, c.expected.size()) << c.search;
  }
}

// Checks the plan SQLite chooses, not the rows. The expected texts are SQLite's own wording, so a
// change of index, of clause or of that wording can fail this test.
TEST_F(SessionHistoryPages, PagesAndSearchesReadThroughTheirIndexes) {
  struct Case {
    std::string query;
    std::string plan;
  };
  // In turn: a first page walks the page index from its newest end, a cursor seeks into that
  // index, and an indexed search goes to the rows by the rowids the text index found.
  const std::vector<Case> cases = {
      {R"({})", "SCAN session_history_commands USING INDEX idx_session_history_commands_page"},
      {R"({"after":{"timestamp":"t","sessionHistoryId":"s","commandIndex":1}})",
       "SEARCH session_history_commands USING INDEX idx_session_history_commands_page "
       "((timestamp,session_id,command_index)<(?,?,?))"},
      {R"({"search":"bgp"})",
       "SEARCH session_history_commands USING INTEGER PRIMARY KEY (rowid=?)"},
  };
  SqliteConnection connection = db();
  for (const Case& c : cases) {
    Result<JsonValue> value = parse_json_value(c.query);
    ASSERT_TRUE(value.ok());
    Result<SessionHistoryPageQuery> query =
        read_kind_from_json_value<SessionHistoryPageQuery>(*value);
    ASSERT_TRUE(query.ok()) << query.error();
    const std::vector<std::string> plan = testing::rows(
        connection, "EXPLAIN QUERY PLAN " + session_history_page_statement(*query));
    std::string steps;
    // The readable step is the last column of a plan row, so only the text after the final '|' is
    // kept.
    for (const std::string& step : plan) steps += step.substr(step.rfind('|') + 1) + "\n";
    EXPECT_NE(steps.find(c.plan), std::string::npos) << c.query << "\n" << steps;
    // A temporary B-tree would mean sorting all the rows before LIMIT applies. Searches are left
    // out of this check, as their rows come by rowid and not in page order.
    if (c.query.find("search") == std::string::npos) {
      EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << c.query << "\n" << steps;
    }
  }
}

TEST_F(SessionHistoryPages, TotalsFollowEverySaveAndDelete) {
  store("rec-a", "r1", 4, 0);
  store("rec-b", "r2", 2, 10);
  // Asks for a fresh first page at each call, since only a page without a cursor carries totals.
  const auto totals = [this] { return *page("{}").totals; };
  EXPECT_EQ(totals(), (SessionHistoryTotals{6, 6, 0, 3, 3}));
  // Saved again with fewer commands, one of them changed; one deleted; one recording cleared.
  store("rec-a", "r1", 3, 0);
  // Changes rows directly, past the save command, so the kept totals must follow the table itself.
  // Command 1 exists in both recordings, hence 2 warnings below.
  run_sql("UPDATE session_history_commands SET has_warning = 1 WHERE command_index = 1");
  EXPECT_EQ(totals(), (SessionHistoryTotals{5, 5, 2, 3, 2}));
  // Command 0 of rec-b counted as both an error and a truncation, so each of those drops by one.
  // The answer is 0 because command 1 keeps the recording alive.
  ASSERT_EQ(invoke("session_history_command_delete",
                   R"({"sessionHistoryId":"rec-b","commandIndex":0})"),
            answered("0"));
  EXPECT_EQ(totals(), (SessionHistoryTotals{4, 4, 2, 2, 1}));
  ASSERT_EQ(invoke("session_history_delete", R"({"sessionHistoryId":"rec-a"})"), answered("null"));
  // Only rec-b#1 is left: it has output and the warning set above, but its odd number gave it no
  // error and no truncation.
  EXPECT_EQ(totals(), (SessionHistoryTotals{1, 1, 1, 0, 0}));
  ASSERT_EQ(invoke("session_history_clear"), answered("1"));
  // With no recordings left the sums run over no rows and must still come back as zeros.
  EXPECT_EQ(totals(), (SessionHistoryTotals{}));
  EXPECT_FALSE(page("{}").has_recordings);
}

TEST_F(SessionHistoryPages, OneCommandIsReadWholeAndDeletedAloneOrWithItsRecording) {
  store("rec-a", "r1", 2, 0);
  // Ten characters over the page's cut, so the page has to shorten it while the single read must
  // not.
  const std::string long_output(kSessionHistoryPageOutputChars + 10, 'x');
  run_sql("UPDATE session_history_commands SET output = '" + long_output +
          "', raw_terminal_output = 'raw' WHERE command_index = 1");
  const SessionHistoryPage first = page("{}");
  ASSERT_EQ(first.entries.size(), 2u);
  // Entry 0 is command 1, the newer one, whose output was made too long; entry 1 is command 0 with
  // its short output intact.
  EXPECT_FALSE(first.entries[0].output_complete);
  EXPECT_EQ(first.entries[0].command.output, long_output.substr(0, kSessionHistoryPageOutputChars));
  EXPECT_EQ(first.entries[0].command.raw_terminal_output, "") << "raw texts stay in the store";
  EXPECT_TRUE(first.entries[1].output_complete);

  // The spaces around the id check that it is trimmed before the lookup.
  const InvokeAnswer whole = invoke("session_history_command_get",
                                    R"({"sessionHistoryId":" rec-a ","commandIndex":1})");
  ASSERT_TRUE(whole.ok) << whole.text;
  EXPECT_NE(whole.text.find(long_output), std::string::npos);
  EXPECT_NE(whole.text.find(R"("rawTerminalOutput":"raw")"), std::string::npos);

  // A missing number in a stored recording and a missing recording give the same answer, for
  // reading and for deleting.
  for (const std::string& args : {std::string(R"({"sessionHistoryId":"rec-a","commandIndex":7})"),
                                  std::string(R"({"sessionHistoryId":"rec-x","commandIndex":0})")}) {
    EXPECT_EQ(invoke("session_history_command_get", args), failed("Session History not found."));
    EXPECT_EQ(invoke("session_history_command_delete", args), failed("Session History not found."));
  }
  // Command 0 remains, so the recording must stay and the answer counts none removed.
  EXPECT_EQ(invoke("session_history_command_delete",
                   R"({"sessionHistoryId":"rec-a","commandIndex":1})"),
            answered("0"));
  EXPECT_EQ(rows("SELECT id FROM session_history_sessions"), (std::vector<std::string>{"rec-a"}));
  // This was the last command, so the recording's row goes with it and the answer is 1.
  EXPECT_EQ(invoke("session_history_command_delete",
                   R"({"sessionHistoryId":"rec-a","commandIndex":0})"),
            answered("1"));
  EXPECT_EQ(rows("SELECT id FROM session_history_sessions"), std::vector<std::string>{});
}

}  // namespace
}  // namespace halvion
