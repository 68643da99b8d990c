// The context form commands end to end: the real program over a real database file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"
#include "worksessions/testing/context_link_seed.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::InvokeCall;

class ContextCommands : public testing::InventoryInvokeTest {
 protected:
  void SetUp() override { run_sql(testing::kContextLinkSeedSql); }

  // Reads both form tables as one list, so a single comparison shows what was written and that
  // nothing else was. UNION ALL needs equal column counts, so the last four provisioning columns
  // are joined with slashes to bring that side to seven as well. The leading letter marks the
  // table and, through the ordering, puts "P" rows before "T" rows.
  std::vector<std::string> form_rows() {
    return rows(
        "SELECT 'T', work_session_id, ticket, problem, impact, next_step, investigation_status "
        "FROM troubleshooting_contexts UNION ALL "
        "SELECT 'P', work_session_id, customer, circuit_identifier, order_reference, product, "
        "bandwidth || '/' || endpoints || '/' || next_step || '/' || provisioning_status "
        "FROM provisioning_contexts ORDER BY 1, 2");
  }
};

// Builds the request as JSON text. The arguments are pasted in unescaped, so they must hold no
// quotes or backslashes. The problem text has outer blanks on purpose, to show whether a save
// trims it.
std::string troubleshooting_save(const std::string& id, const std::string& status,
                                 const std::string& ticket = "INC-9") {
  return R"({"request":{"workSessionId":")" + id + R"(","ticket":")" + ticket +
         R"(","problem":" BGP down ","impact":"","nextStep":"check peer","investigationStatus":")" +
         status + R"("}})";
}

// The customer carries outer blanks for the trimming check, and the empty nextStep shows up as two
// adjacent slashes in form_rows.
std::string provisioning_save(const std::string& id, const std::string& status) {
  return R"({"request":{"workSessionId":")" + id +
         R"(","customer":" Form Customer ","circuitIdentifier":"C-1","orderReference":"O-1",)"
         R"("product":"Form Product","bandwidth":"10G","endpoints":"A-B","nextStep":"",)"
         R"("provisioningStatus":")" +
         status + R"("}})";
}

TEST_F(ContextCommands, GetAnswersTheBlankFormWithoutWritingAndWhateverTheStatus) {
  // The first id has outer blanks and must come back trimmed. The next two belong to a completed
  // and an archived Work Session, which refuse saves but still answer reads. Then come ids of the
  // wrong type, an unknown id, a blank id and a call without its key.
  const auto answers = invoke({
      {"troubleshooting_context_get", R"({"workSessionId":" ts-active "})"},
      {"troubleshooting_context_get", R"({"workSessionId":"ts-done"})"},
      {"provisioning_context_get", R"({"workSessionId":"pv-archived"})"},
      {"provisioning_context_get", R"({"workSessionId":"ts-active"})"},
      {"troubleshooting_context_get", R"({"workSessionId":"pv-active"})"},
      {"troubleshooting_context_get", R"({"workSessionId":"ch-active"})"},
      {"troubleshooting_context_get", R"({"workSessionId":"nope"})"},
      {"provisioning_context_get", R"({"workSessionId":"  "})"},
      {"provisioning_context_get", R"({})"},
  });
  // A blank id gets the same answer as an unknown one, since it trims to an empty id that matches
  // no row. The call without its key fails while the arguments are read, before the command itself
  // runs.
  EXPECT_EQ(answers,
            (std::vector<InvokeAnswer>{
                answered(R"({"impact":"","investigationStatus":"Open","nextStep":"","problem":"",)"
                         R"("ticket":"","updatedAt":"","workSessionId":"ts-active"})"),
                answered(R"({"impact":"","investigationStatus":"Open","nextStep":"","problem":"",)"
                         R"("ticket":"","updatedAt":"","workSessionId":"ts-done"})"),
                answered(R"({"bandwidth":"","circuitIdentifier":"","customer":"","endpoints":"",)"
                         R"("nextStep":"","orderReference":"","product":"",)"
                         R"("provisioningStatus":"Planned","updatedAt":"",)"
                         R"("workSessionId":"pv-archived"})"),
                failed("Provisioning context requires a Provisioning Work Session."),
                failed("Troubleshooting context requires a Troubleshooting Work Session."),
                failed("Troubleshooting context requires a Troubleshooting Work Session."),
                failed("Work Session not found."),
                failed("Work Session not found."),
                failed("invalid args `workSessionId` for command `provisioning_context_get`: "
                       "command provisioning_context_get missing required key workSessionId"),
            }));
  // The blank form is made up in memory, so reading it must not leave a row of defaults behind.
  EXPECT_TRUE(form_rows().empty());
}

TEST_F(ContextCommands, SaveStoresTheTrimmedFormAndAnswersItAsStored) {
  // "  RESOLVED " shows that a status is matched without regard to case or outer blanks, and
  // "in-progress" is one of several spellings that lead to "In progress".
  const auto answers = invoke({
      {"troubleshooting_context_save", troubleshooting_save(" ts-paused ", "  RESOLVED ")},
      {"troubleshooting_context_get", R"({"workSessionId":"ts-paused"})"},
      {"provisioning_context_save", provisioning_save("pv-active", "in-progress")},
  });
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[0].ok) << answers[0].text;
  // The save must answer what a following get reads. An answer that merely echoed the request
  // would differ in the untrimmed problem and the missing updatedAt.
  EXPECT_EQ(answers[0], answers[1]);
  // The save stamps the current time, so the test can look for just the start of the year in
  // updatedAt.
  for (const char* part : {R"("workSessionId":"ts-paused")", R"("problem":"BGP down")",
                           R"("investigationStatus":"Resolved")", R"("updatedAt":"20)"}) {
    EXPECT_NE(answers[0].text.find(part), std::string::npos) << part << " in " << answers[0].text;
  }
  ASSERT_TRUE(answers[2].ok) << answers[2].text;
  EXPECT_NE(answers[2].text.find(R"("provisioningStatus":"In progress")"), std::string::npos)
      << answers[2].text;
  // An empty text is stored as an empty text: the impact leaves two bars side by side in the "T"
  // row, and nextStep two slashes in the "P" row.
  EXPECT_EQ(form_rows(),
            (std::vector<std::string>{
                "P|pv-active|Form Customer|C-1|O-1|Form Product|10G/A-B//In progress",
                "T|ts-paused|INC-9|BGP down||check peer|Resolved"}));
  // The form's customer and product are its own: the Work Session keeps its fields.
  EXPECT_EQ(rows("SELECT customer, product FROM work_sessions WHERE id = 'pv-active'"),
            (std::vector<std::string>{"Acme|Fibre"}));
}

// Each save fails at its first failing check, in the order status, type, writability, and
// none of them writes.
TEST_F(ContextCommands, SaveChecksStatusThenTypeThenWritability) {
  // Most calls break more than one rule, so the message shows which check ran first. The first has
  // both a wrong type and a bad status, and the status wins; the third adds a completed Work
  // Session to those two. The fourth and fifth have good statuses but a wrong type on a read-only
  // Work Session, and the type wins. Only then do the completed and archived refusals appear. The
  // last request leaves out nextStep, which is refused while the arguments are read, because a
  // save needs the whole form.
  const auto answers = invoke({
      {"troubleshooting_context_save", troubleshooting_save("pv-active", "in_progress")},
      {"troubleshooting_context_save", troubleshooting_save("nope", "")},
      {"provisioning_context_save", provisioning_save("ts-done", "done")},
      {"troubleshooting_context_save", troubleshooting_save("pv-archived", "open")},
      {"provisioning_context_save", provisioning_save("ts-done", "planned")},
      {"troubleshooting_context_save", troubleshooting_save("nope", "open")},
      {"troubleshooting_context_save", troubleshooting_save(" ", "open")},
      {"troubleshooting_context_save", troubleshooting_save("ts-done", "open")},
      {"provisioning_context_save", provisioning_save("pv-archived", "blocked")},
      {"troubleshooting_context_save",
       R"({"request":{"workSessionId":"ts-active","ticket":"","problem":"","impact":"",)"
       R"("investigationStatus":"open"}})"},
  });
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{
                         failed("Unsupported troubleshooting status."),
                         failed("Unsupported troubleshooting status."),
                         failed("Unsupported provisioning status."),
                         failed("Troubleshooting context requires a Troubleshooting Work Session."),
                         failed("Provisioning context requires a Provisioning Work Session."),
                         failed("Work Session not found."),
                         failed("Work Session not found."),
                         failed("Completed Work Sessions are read-only."),
                         failed("Archived Work Sessions are read-only."),
                         failed("invalid args `request` for command "
                                "`troubleshooting_context_save`: missing field `nextStep`"),
                     }));
  EXPECT_TRUE(form_rows().empty());
}

TEST_F(ContextCommands, ALaterSaveReplacesTheWholeFormKeepsCreatedAtAndMovesUpdatedAt) {
  ASSERT_TRUE(invoke("troubleshooting_context_save", troubleshooting_save("ts-active", "open")).ok);
  // The database clock counts whole seconds, so two saves in a row could carry the same time.
  // Moving the stored times back to 2020 makes the change of updated_at certain to show, and gives
  // created_at a value that a rewritten row would lose.
  run_sql("UPDATE troubleshooting_contexts SET created_at = '2020-01-01 00:00:00', "
          "updated_at = '2020-01-02 00:00:00'");
  // The second save sends an empty ticket, which must replace the stored "INC-9" and not count as
  // "leave unchanged".
  const InvokeAnswer second =
      invoke("troubleshooting_context_save", troubleshooting_save("ts-active", "Mitigated", ""));
  ASSERT_TRUE(second.ok) << second.text;
  // Times in this format sort as text in time order, so a plain comparison works, and it comes
  // back as 1 when true.
  const std::vector<std::string> stored =
      rows("SELECT ticket, investigation_status, created_at, updated_at > '2020-01-02 00:00:00', "
           "updated_at FROM troubleshooting_contexts");
  ASSERT_EQ(stored.size(), 1u);
  // The last column is the real time of the run and cannot be foretold, so it is cut off at the
  // last bar. What remains starts with a bar because the ticket is now empty.
  EXPECT_EQ(stored[0].substr(0, stored[0].rfind('|')), "|Mitigated|2020-01-01 00:00:00|1");
  const std::string updated_at = stored[0].substr(stored[0].rfind('|') + 1);
  // The answer must carry the very time that was stored, which shows it was read after the write.
  EXPECT_NE(second.text.find(R"("updatedAt":")" + updated_at + "\""), std::string::npos)
      << second.text;
}

}  // namespace
}  // namespace halvion
