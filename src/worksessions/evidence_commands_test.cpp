// Evidence end to end: the real program over a real database file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using EvidenceCommands = testing::WorkSessionInvokeTest;

// Arguments for the record command. The texts are pasted in unescaped, so a line break in an
// excerpt is written as a JSON escape and becomes one only when the JSON is read. `more` holds
// further fields and has to start with a comma.
std::string evidence_args(const std::string& work_session_id, const std::string& excerpt,
                          const std::string& more = "") {
  return R"({"evidence":{"workSessionId":")" + work_session_id + R"(","outputExcerpt":")" +
         excerpt + "\"" + more + "}}";
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The optional fields show two rules together: blanks around a value go, and a value that is
// empty, null or only blanks is answered as null, just like a key that was not sent.
TEST_F(EvidenceCommands, RecordTrimsCutsTheExcerptByCharactersAndAnswersTheStoredRow) {
  insert_work_session("ws", "Active");
  // 11,999 ASCII letters, then two letters of two bytes each: the cut falls between them.
  const std::string excerpt = " \\n" + repeated("a", 11999) + "\u00e9\u00fc \\t";
  const std::string recorded =
      raw_answer("operational_evidence_record",
                 evidence_args(" ws ", excerpt,
                               R"(,"deviceId":" r1 ","hostname":"","managementIp":null,)"
                               R"("command":" show log ","note":" \u00a0 ",)"
                               R"("capturedAt":" 2024-05-01T10:00:00.000Z ")"));
  // The answer starts with {"id":" which is 7 characters long, so the id begins at position 7 and
  // runs to the next quote.
  const std::string id = recorded.substr(7, recorded.find('"', 7) - 7);
  EXPECT_TRUE(std::regex_match(id, std::regex(R"(ev-\d{19})"))) << recorded.substr(0, 300);
  // The record in its own key order, as the page gets it.
  EXPECT_EQ(recorded,
            R"({"id":")" + id + R"(","workSessionId":"ws","deviceId":"r1","hostname":null,)"
            R"("managementIp":null,"terminalSessionId":null,"sessionHistoryId":null,)"
            R"("command":"show log","outputExcerpt":")" + repeated("a", 11999) + "\u00e9" +
                R"(","note":null,"capturedAt":"2024-05-01T10:00:00.000Z"})");
  // SQLite counts the characters of a text from 1, so substr gives characters 11,999 and 12,000:
  // the last a and the é. The ü was number 12,001 and is gone.
  EXPECT_EQ(rows("SELECT length(output_excerpt), substr(output_excerpt, 11999) "
                 "FROM operational_evidence"),
            (std::vector<std::string>{"12000|a\u00e9"}));

  // Exactly at the limit nothing is cut.
  ASSERT_TRUE(
      invoke("operational_evidence_record", evidence_args("ws", repeated("\u20ac", 12000))).ok);
  // The euro sign takes three bytes in UTF-8, so 12,000 of them are 36,000 bytes. A limit counted
  // in bytes would have cut this text.
  EXPECT_EQ(rows("SELECT length(output_excerpt), length(CAST(output_excerpt AS BLOB)) "
                 "FROM operational_evidence WHERE output_excerpt LIKE '\u20ac%'"),
            (std::vector<std::string>{"12000|36000"}));
}

// The first two cases break two rules at once, so the error tells which check comes first: the
// Work Session id before the excerpt, and the excerpt before the lookup of the Work Session.
TEST_F(EvidenceCommands, RecordRefusesInOrderAndWritesNothing) {
  // The last two arguments add columns and their values to the inserted row.
  insert_work_session("done", "Completed", ", ended_at", ", '2024-05-01 12:00:00'");
  insert_work_session("filed", "Archived", ", ended_at, archived_at",
                      ", '2024-05-01 12:00:00', '2024-05-02 08:00:00'");
  struct Case {
    std::string args;
    std::string error;
  };
  // The time given for "filed" is one hour after its archive time. The last case fails while the
  // arguments are read, before the command itself runs.
  const Case cases[] = {
      {evidence_args(" ", " "), "Evidence Work Session is required."},
      {evidence_args("ghost", "\\n "), "Evidence output excerpt is required."},
      {evidence_args("ghost", "x"), "Work Session not found."},
      {evidence_args("done", "x"), "Completed Work Sessions cannot receive new evidence."},
      {evidence_args("done", "x", R"(,"capturedAt":"CURRENT_TIMESTAMP")"),
       "Completed Work Sessions cannot receive new evidence."},
      {evidence_args("filed", "x", R"(,"capturedAt":"2024-05-02T09:00:00.000Z")"),
       "Archived Work Sessions cannot receive new evidence."},
      {R"({"evidence":{"workSessionId":"done"}})",
       "invalid args `evidence` for command `operational_evidence_record`: "
       "missing field `outputExcerpt`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invoke("operational_evidence_record", c.args), failed(c.error)) << c.args;
  }
  // Counted here because the accepted record below adds a row.
  EXPECT_EQ(rows("SELECT count(*) FROM operational_evidence"), std::vector<std::string>{"0"});
  // Captured before the archive time, after the completion: the archive time is the end.
  EXPECT_TRUE(invoke("operational_evidence_record",
                     evidence_args("filed", "x", R"(,"capturedAt":"2024-05-01T15:00:00.000Z")"))
                  .ok);
}

TEST_F(EvidenceCommands, ListsTheTwentyLatestOfOneWorkSessionByTheInstant) {
  insert_work_session("ws", "Active");
  insert_work_session("other", "Active");
  std::string values;
  // Makes old-10 to old-29, with the number as the seconds. Together with the three rows of May,
  // ws has 23, so the limit of 20 drops old-10 to old-12 and old-13 comes last.
  for (int i = 10; i < 30; ++i) {
    values += "('old-" + std::to_string(i) + "', 'ws', 'x', '2024-04-01T00:00:" +
              std::to_string(i) + ".000Z'),";
  }
  run_sql("INSERT INTO operational_evidence (id, work_session_id, output_excerpt, captured_at) "
          "VALUES " + values +
          "('iso-late', 'ws', 'x', '2024-05-01T11:00:00.000Z'),"
          "('db-now', 'ws', 'x', '2024-05-01 10:00:00'),"
          "('iso-early', 'ws', 'x', '2024-05-01T09:00:00.000Z'),"
          "('elsewhere', 'other', 'x', '2024-06-01T00:00:00.000Z')");
  const std::vector<std::string> ids =
      testing::ids_in(raw_answer("operational_evidence_list", R"({"workSessionId":" ws "})"));
  ASSERT_EQ(ids.size(), 20u);
  // The time of db-now has a space where the others have a T. Sorted as text it would fall behind
  // iso-early, because a space sorts before T; by the instant, 10:00 stands between 11:00 and
  // 09:00.
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
            (std::vector<std::string>{"iso-late", "db-now", "iso-early", "old-29"}));
  EXPECT_EQ(ids.back(), "old-13");

  // A blank id gives an empty list, while an unknown one is an error.
  EXPECT_EQ(invoke("operational_evidence_list", R"({"workSessionId":" "})"), answered("[]"));
  EXPECT_EQ(invoke("operational_evidence_list", R"({"workSessionId":"ghost"})"),
            failed("Work Session not found."));
}

TEST_F(EvidenceCommands, DeleteNeedsAnIdButNoWorkSessionRule) {
  insert_work_session("filed", "Archived", ", ended_at, archived_at",
                      ", NULL, '2024-05-02 08:00:00'");
  run_sql("INSERT INTO operational_evidence (id, work_session_id, output_excerpt, captured_at) "
          "VALUES ('ev-1', 'filed', 'x', '2024-05-01T00:00:00.000Z')");
  // The order matters: the blank id is refused, the padded id deletes the row, and the same id
  // then finds nothing.
  const auto answers = invoke({
      {"operational_evidence_delete", R"({"evidenceId":" \t"})"},
      {"operational_evidence_delete", R"({"evidenceId":" ev-1 "})"},
      {"operational_evidence_delete", R"({"evidenceId":"ev-1"})"},
  });
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{failed("Evidence id is required."),
                                                answered("null"),
                                                failed("Evidence not found.")}));
}

}  // namespace
}  // namespace halvion
