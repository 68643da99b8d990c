// The device link commands end to end: the real program over a real database file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"
#include "records/json/json_value_reader.h"
#include "worksessions/testing/context_link_seed.h"

namespace halvion {
namespace {

using testing::InvokeAnswer;

// Every stamp already written is moved back to this time before each step, so that the rows
// after the last step show which of them that step wrote.
constexpr char kBackDateSql[] =
    "UPDATE work_session_links SET linked_at = '2020-01-01 00:00:00', "
    "unlinked_at = CASE WHEN unlinked_at IS NULL THEN NULL ELSE '2020-01-01 00:00:00' END";

// One link row: Work Session, device, host name, address, terminal session id in brackets,
// then "open" or "closed", each stamp "old" (written before the last step) or "now".
constexpr char kLinkRowsSql[] =
    "SELECT work_session_id, device_id, hostname, management_ip, "
    "'[' || terminal_session_id || ']', "
    "CASE WHEN unlinked_at IS NULL THEN 'open' "
    "WHEN unlinked_at = '2020-01-01 00:00:00' THEN 'closed old' ELSE 'closed now' END, "
    "CASE WHEN linked_at = '2020-01-01 00:00:00' THEN 'linked old' ELSE 'linked now' END "
    "FROM work_session_links ORDER BY work_session_id, device_id, terminal_session_id";

// One command call of a sequence. Without a terminal session id the key is left out of the
// arguments, not sent as null.
struct Step {
  std::string cmd;  // "link" or "unlink"
  std::string work_session_id;
  std::string device_id;
  std::optional<std::string> terminal_session_id;
  std::string sql_before = "";  // run before the step, after the back-dating
};

// A sequence of steps starting from an empty link table, with what its last step answers and what
// the table then holds. Earlier answers are not compared, so an earlier step that goes wrong shows
// only through these two.
struct LinkCase {
  std::string name;
  std::vector<Step> steps;
  // The last step's answer: its linkedDevices as "device|host|address|terminal" (terminal
  // "null" when none), or "error: " and the text.
  std::vector<std::string> answer;
  // The whole table as kLinkRowsSql prints it, closed rows included, so an extra or a lost row
  // fails the case too.
  std::vector<std::string> rows;
};

// Pastes the texts into the JSON unescaped, so the ids in the cases must hold no quotes or
// backslashes. Linking d1 to ts-active through T1 gives
// {"workSessionId":"ts-active","deviceId":"d1","terminalSessionId":"T1"}.
std::string args_of(const Step& step) {
  std::string args = R"({"workSessionId":")" + step.work_session_id + R"(","deviceId":")" +
                     step.device_id + "\"";
  if (step.terminal_session_id) {
    args += R"(,"terminalSessionId":")" + *step.terminal_session_id + "\"";
  }
  return args + "}";
}

// An absent key reads "missing" and a value that is no string reads "null". A link without a
// terminal session must therefore carry the key with null to match a case that ends in "|null".
std::string text_or_null(const JsonValue* value) {
  if (value == nullptr) return "missing";
  return value->is_string() ? value->as_string() : "null";
}

// The answer in the form of LinkCase::answer; also checks that every link has a linkedAt.
std::vector<std::string> linked_devices_of(const InvokeAnswer& answer) {
  // A refusal becomes a list of one text, so a case compares it in the same way as a list of
  // devices.
  if (!answer.ok) return {"error: " + answer.text};
  const Result<JsonValue> session = parse_json_value(answer.text);
  // An answer of the wrong shape yields a text that no case expects, so the mismatch prints the
  // raw answer.
  if (!session.ok() || !session->is_object()) return {"unreadable: " + answer.text};
  const JsonValue* devices = session->as_object().find("linkedDevices");
  if (devices == nullptr || !devices->is_array()) return {"no linkedDevices: " + answer.text};
  std::vector<std::string> result;
  // The order of the answer is kept, so the case with two open links checks it as well: d2, linked
  // in the step before, is expected ahead of d1.
  for (const JsonValue& device : devices->as_array()) {
    const JsonObject& link = device.as_object();
    EXPECT_NE(text_or_null(link.find("linkedAt")), "null") << answer.text;
    result.push_back(text_or_null(link.find("deviceId")) + "|" +
                     text_or_null(link.find("hostname")) + "|" +
                     text_or_null(link.find("managementIp")) + "|" +
                     text_or_null(link.find("terminalSessionId")));
  }
  return result;
}

// Runs the two commands over seeded devices and Work Sessions, which the cases name by their ids,
// such as d1 and ts-done.
class DeviceLinks : public testing::InventoryInvokeTest {
 protected:
  void SetUp() override { run_sql(testing::kContextLinkSeedSql); }

  InvokeAnswer run_step(const Step& step) {
    // CURRENT_TIMESTAMP counts whole seconds, so steps within one second could otherwise not be
    // told apart. Open rows keep their NULL in unlinked_at and stay open.
    run_sql(kBackDateSql);
    // Comes after the back-dating, so a row planted here has to bring its own old stamp, as the
    // one for ts-done does.
    if (!step.sql_before.empty()) run_sql(step.sql_before);
    return invoke(step.cmd == "link" ? "work_session_link_device" : "work_session_unlink_device",
                  args_of(step));
  }
};

// Each case replays its steps and compares the whole table, which shows both the row written and
// the rows closed. In the second case T1 is back-dated before the second step, so it ends as
// "closed now|linked old" while T2 is "open|linked now". Several refusals pair a Work Session that
// fails its check with the unknown device "ghost", and the error shows that the Work Session is
// checked first.
TEST_F(DeviceLinks, SequencesKeepOneOpenLinkPerDeviceAndNeverDeleteRows) {
  const std::vector<LinkCase> cases = {
      {"a new terminal session opens a link",
       {{"link", "ts-active", "d1", "T1"}},
       {"d1|r1|10.0.0.1|T1"},
       {"ts-active|d1|r1|10.0.0.1|[T1]|open|linked now"}},
      {"a second terminal session closes the first",
       {{"link", "ts-active", "d1", "T1"}, {"link", "ts-active", "d1", "T2"}},
       {"d1|r1|10.0.0.1|T2"},
       {"ts-active|d1|r1|10.0.0.1|[T1]|closed now|linked old",
        "ts-active|d1|r1|10.0.0.1|[T2]|open|linked now"}},
      {"the same terminal session again refreshes the one row",
       {{"link", "ts-active", "d1", "T1"}, {"link", "ts-active", "d1", "T1"}},
       {"d1|r1|10.0.0.1|T1"},
       {"ts-active|d1|r1|10.0.0.1|[T1]|open|linked now"}},
      {"no terminal session is the empty text, answered as null",
       {{"link", "pv-active", "d1", std::nullopt}},
       {"d1|r1|10.0.0.1|null"},
       {"pv-active|d1|r1|10.0.0.1|[]|open|linked now"}},
      {"a padded terminal session id links under its trimmed form",
       {{"link", "ts-paused", "d1", "  T1 "}},
       {"d1|r1|10.0.0.1|T1"},
       {"ts-paused|d1|r1|10.0.0.1|[T1]|open|linked now"}},
      {"linking again after an unlink reopens the same row",
       {{"link", "ts-active", "d1", "T1"},
        {"unlink", "ts-active", "d1", "T1"},
        {"link", "ts-active", "d1", "T1"}},
       {"d1|r1|10.0.0.1|T1"},
       {"ts-active|d1|r1|10.0.0.1|[T1]|open|linked now"}},
      {"a host name and address changed in the inventory are copied again",
       {{"link", "ts-active", "d1", "T1"},
        {"link", "ts-active", "d1", "T1",
         "UPDATE devices SET hostname = 'r1-new', management_ip = '10.9.9.9' WHERE id = 'd1'"}},
       {"d1|r1-new|10.9.9.9|T1"},
       {"ts-active|d1|r1-new|10.9.9.9|[T1]|open|linked now"}},
      {"other devices and other Work Sessions keep their links",
       {{"link", "ts-active", "d1", "T1"},
        {"link", "pv-active", "d1", "T1"},
        {"link", "ts-active", "d2", "T3"},
        {"link", "ts-active", "d1", "T2"}},
       {"d2|r2|10.0.0.2|T3", "d1|r1|10.0.0.1|T2"},
       {"pv-active|d1|r1|10.0.0.1|[T1]|open|linked old",
        "ts-active|d1|r1|10.0.0.1|[T1]|closed now|linked old",
        "ts-active|d1|r1|10.0.0.1|[T2]|open|linked now",
        "ts-active|d2|r2|10.0.0.2|[T3]|open|linked old"}},
      {"unlinking closes only that link",
       {{"link", "ts-active", "d1", std::nullopt},
        {"link", "ts-active", "d2", "T3"},
        {"unlink", "ts-active", "d1", std::nullopt}},
       {"d2|r2|10.0.0.2|T3"},
       {"ts-active|d1|r1|10.0.0.1|[]|closed now|linked old",
        "ts-active|d2|r2|10.0.0.2|[T3]|open|linked old"}},
      {"an unknown device is refused after the Work Session checks",
       {{"link", "ts-active", "ghost", "T1"}},
       {"error: Device not found."},
       {}},
      {"ids are not trimmed",
       {{"link", "ts-active", " d1", "T1"}},
       {"error: Device not found."},
       {}},
      {"an unknown Work Session",
       {{"link", "nope", "ghost", "T1"}},
       {"error: Work Session not found."},
       {}},
      {"a Completed Work Session is read-only",
       {{"link", "ts-done", "ghost", "T1"}},
       {"error: Completed Work Sessions are read-only."},
       {}},
      {"an Archived Work Session is read-only",
       {{"link", "pv-archived", "d1", "T1"}},
       {"error: Archived Work Sessions are read-only."},
       {}},
      {"a Completed Work Session keeps its links as they are",
       {{"link", "ts-done", "d1", "T1",
         "INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip, "
         "terminal_session_id, linked_at) VALUES "
         "('ts-done', 'd1', 'r1', '10.0.0.1', 'T0', '2020-01-01 00:00:00')"}},
       {"error: Completed Work Sessions are read-only."},
       {"ts-done|d1|r1|10.0.0.1|[T0]|open|linked old"}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases of this test share one database, so the links of the case before have to go first.
    run_sql("DELETE FROM work_session_links");
    run_sql("UPDATE devices SET hostname = 'r' || substr(id, 2), "
            "management_ip = '10.0.0.' || substr(id, 2)");
    InvokeAnswer last;
    for (const Step& step : c.steps) last = run_step(step);
    EXPECT_EQ(linked_devices_of(last), c.answer);
    // Compared after a refusal as well, where it shows that the refused call wrote no link.
    EXPECT_EQ(rows(kLinkRowsSql), c.rows);
  }
}

// An empty expected answer means that the unlink succeeded and left no open link, since a refusal
// would give an error text. Where the id does not match, the row must still be open with its old
// stamp. After the double unlink the row is "closed old": the second call did not stamp it again.
TEST_F(DeviceLinks, UnlinkMatchesTheTerminalSessionIdExactlyAndOnlyOpenLinks) {
  const std::vector<LinkCase> cases = {
      {"a padded id links trimmed but does not unlink padded",
       {{"link", "ts-active", "d1", " T1 "}, {"unlink", "ts-active", "d1", " T1 "}},
       {"error: Work Session link not found."},
       {"ts-active|d1|r1|10.0.0.1|[T1]|open|linked old"}},
      {"the trimmed id unlinks it",
       {{"link", "ts-active", "d1", " T1 "}, {"unlink", "ts-active", "d1", "T1"}},
       {},
       {"ts-active|d1|r1|10.0.0.1|[T1]|closed now|linked old"}},
      {"no terminal session does not match a named one",
       {{"link", "ts-active", "d1", "T1"}, {"unlink", "ts-active", "d1", std::nullopt}},
       {"error: Work Session link not found."},
       {"ts-active|d1|r1|10.0.0.1|[T1]|open|linked old"}},
      {"a terminal session never linked",
       {{"link", "ts-active", "d1", std::nullopt}, {"unlink", "ts-active", "d1", "T9"}},
       {"error: Work Session link not found."},
       {"ts-active|d1|r1|10.0.0.1|[]|open|linked old"}},
      {"an already closed link",
       {{"link", "ts-active", "d1", "T1"},
        {"unlink", "ts-active", "d1", "T1"},
        {"unlink", "ts-active", "d1", "T1"}},
       {"error: Work Session link not found."},
       {"ts-active|d1|r1|10.0.0.1|[T1]|closed old|linked old"}},
      {"a device that left the inventory can still be unlinked",
       {{"link", "ts-active", "d1", "T1"},
        {"unlink", "ts-active", "d1", "T1", "DELETE FROM devices WHERE id = 'd1'"}},
       {},
       {"ts-active|d1|r1|10.0.0.1|[T1]|closed now|linked old"}},
      {"a Completed Work Session refuses before looking for the link",
       {{"unlink", "ts-done", "d1", "T1"}},
       {"error: Completed Work Sessions are read-only."},
       {}},
      {"an unknown Work Session",
       {{"unlink", "nope", "d1", "T1"}},
       {"error: Work Session not found."},
       {}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    run_sql("DELETE FROM work_session_links");
    // Puts d1 back after the case that deletes it. Where d1 is still there, the insert is ignored
    // and the existing row stays.
    run_sql("INSERT OR IGNORE INTO devices (id, hostname, management_ip, vendor, model, role, "
            "location, os, uptime, status, device_group) VALUES "
            "('d1', 'r1', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g')");
    InvokeAnswer last;
    for (const Step& step : c.steps) last = run_step(step);
    EXPECT_EQ(linked_devices_of(last), c.answer);
    EXPECT_EQ(rows(kLinkRowsSql), c.rows);
  }
}

// The close of the other links and the new link are one transaction: when the new link
// cannot be written, the device keeps the link it had.
TEST_F(DeviceLinks, AFailedLinkLeavesTheEarlierLinkOpen) {
  // T1 has to be open first, or there would be no earlier link to lose.
  ASSERT_TRUE(run_step({"link", "ts-active", "d1", "T1"}).ok);
  // The trigger fires on the insert, when T1 has already been closed in the same transaction.
  // RAISE(ABORT) undoes only the failing statement, so T1 is open again only if the transaction as
  // a whole is rolled back.
  run_sql("CREATE TRIGGER refuse_t2 BEFORE INSERT ON work_session_links "
          "WHEN NEW.terminal_session_id = 'T2' BEGIN SELECT RAISE(ABORT, 'link refused'); END");
  EXPECT_EQ(linked_devices_of(run_step({"link", "ts-active", "d1", "T2"})),
            (std::vector<std::string>{"error: Inventory database error: link refused"}));
  // A close that had survived the failure would show here as "closed now".
  EXPECT_EQ(rows(kLinkRowsSql),
            (std::vector<std::string>{"ts-active|d1|r1|10.0.0.1|[T1]|open|linked old"}));
}

}  // namespace
}  // namespace halvion
