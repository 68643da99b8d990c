// The device commands end to end: the real program over a real database file.
#include <gtest/gtest.h>

#include "inventory/testing/inventory_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using DeviceCommands = testing::InventoryInvokeTest;


// A save request with the given host name and address; `more` adds keys (",\"id\":\"r1\"").
std::string save_args(const std::string& hostname, const std::string& more = "") {
  // `more` is spliced in behind "tags", so it has to begin with a comma. It may repeat a key given
  // earlier, such as "vendor", and the later value is the one saved. The host name is inserted
  // without escaping, so it must not hold quotes or backslashes.
  return R"({"device":{"hostname":")" + hostname +
         R"(","managementIp":"10.0.0.1","vendor":"Nokia","model":"7750","role":"pe",)"
         R"("location":"Lab","os":"SR OS","uptime":"1d","status":"online","group":"Core","tags":[])" +
         more + "}}";
}

// Shows what a save makes of blank input. Texts are trimmed and " TELNET " becomes "telnet", which
// with no port given means port 23. A null id is replaced by a slug of the host name: "Core Router
// #1" gives "core-router-1". Blank vendor, status and group become "Unknown", "online" and
// "Manual", the other blank texts "-". Tags are trimmed and empty ones dropped, but order and
// duplicates stay.
TEST_F(DeviceCommands, SaveFillsDefaultsAndAnswersTheStoredDeviceThatTheListShows) {
  // The test driver hands answers back with their keys in sorted order.
  const std::string saved =
      R"({"connectionPort":23,"connectionProtocol":"telnet","credentialId":null,)"
      R"("favorite":false,"group":"Manual","health":{"bgpStatus":"not connected",)"
      R"("bgpValue":"-","cpu":"-","isisStatus":"not connected","isisValue":"-","memory":"-"},)"
      R"("hostname":"Core Router #1","id":"core-router-1","location":"-",)"
      R"("managementIp":"192.0.2.1","model":"-","os":"-","recent":false,"role":"-",)"
      R"("status":"online","tags":["a","b","a"],"uptime":"-","vendor":"Unknown"})";
  const auto answers = invoke({
      {"inventory_save_device",
       R"({"device":{"id":null,"hostname":"  Core Router #1 ","managementIp":" 192.0.2.1 ",)"
       R"("connectionProtocol":" TELNET ","vendor":"   ","model":"","role":"","location":"",)"
       R"("os":"","uptime":"","status":"","group":"","tags":[" a ","","b","a"]}})"},
      {"inventory_list_devices"},
  });
  // Whole answers are compared, so the list must give the device exactly as the save answered it,
  // without extra keys.
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{answered(saved), answered("[" + saved + "]")}));
  // In the table the tags are one text joined by commas, not a JSON array.
  EXPECT_EQ(rows("SELECT tags FROM devices"), (std::vector<std::string>{"a,b,a"}));
}

TEST_F(DeviceCommands, SaveMatchesByIdThenByHostnameAndNeverMovesAnId) {
  // The requests run in order on one database and build on each other: the two saves and the two
  // flags set up the state that the later four are matched against.
  const auto answers = invoke({
      {"inventory_save_device", save_args("A-host", R"(,"id":"a")")},
      {"inventory_save_device", save_args("B-host", R"(,"id":"b")")},
      {"inventory_set_device_favorite", R"({"deviceId":"a","favorite":true})"},
      {"inventory_mark_device_recent", R"({"deviceId":"a"})"},
      // No id: the owner of the host name is updated and keeps its flags.
      {"inventory_save_device", save_args("A-host", R"(,"vendor":"Juniper")")},
      // An unknown id with a new host name: inserted under that id, not the slug.
      {"inventory_save_device", save_args("new-host", R"(,"id":"ghost")")},
      // An unknown id with B's host name: B is updated and keeps its own id.
      {"inventory_save_device", save_args("B-host", R"(,"id":"ghost-2","model":"MX")")},
      // Edited by id: the host name changes, the id stays.
      {"inventory_save_device", save_args("A-renamed", R"(,"id":" a ")")},
  });
  // Stops the test here if an answer is missing, because the checks below index into the list.
  ASSERT_EQ(answers.size(), 8u);
  for (const InvokeAnswer& answer : answers) EXPECT_TRUE(answer.ok) << answer.text;
  // Answer 4 is the save without an id: it found device "a" by its host name, took the new vendor
  // and kept both flags set before.
  for (const char* part : {R"("hostname":"A-host","id":"a")", R"("vendor":"Juniper")",
                           R"("favorite":true)", R"("recent":true)"}) {
    EXPECT_NE(answers[4].text.find(part), std::string::npos) << part << " in " << answers[4].text;
  }
  EXPECT_NE(answers[6].text.find(R"("hostname":"B-host","id":"b")"), std::string::npos)
      << answers[6].text;
  // A save replaces the descriptive fields as a whole: "a" is back at Nokia because the last save
  // carried the helper's vendor again. Its id was sent as " a ", so a save trims the id. "ghost-2"
  // appears nowhere, since B-host already had an id.
  EXPECT_EQ(rows("SELECT id, hostname, vendor, model, favorite, recent FROM devices ORDER BY id"),
            (std::vector<std::string>{"a|A-renamed|Nokia|7750|1|1", "b|B-host|Nokia|MX|0|0",
                                      "ghost|new-host|Nokia|7750|0|0"}));
}

TEST_F(DeviceCommands, SaveRefusalsChangeNothing) {
  // The rows are written by SQL, so the starting state does not depend on the command under test.
  run_sql(
      "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, "
      "uptime, status, device_group) VALUES "
      "('a', 'A-host', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g'), "
      "('b', 'B-host', '10.0.0.2', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g'), "
      "('r1', 'core-r1', '10.0.0.3', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g')");
  const std::vector<std::string> before =
      rows("SELECT id, hostname, management_ip, vendor, updated_at FROM devices ORDER BY id");
  // The first request names device "a" but carries the host name of "b", so the id match and the
  // host name conflict. The second and third fail on their values. The last fails while the
  // arguments are decoded, before the command itself runs.
  const auto answers = invoke({
      {"inventory_save_device", save_args("B-host", R"(,"id":"a")")},
      {"inventory_save_device", save_args(" ")},
      {"inventory_save_device", save_args("x", R"(,"connectionPort":0)")},
      {"inventory_save_device", R"({"device":{"hostname":"x"}})"},
  });
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{
                         failed("Device hostname B-host is already used by another device."),
                         failed("Device hostname is required."),
                         failed("Connection port must be greater than zero."),
                         failed("invalid args `device` for command `inventory_save_device`: "
                                "missing field `managementIp`"),
                     }));
  // The same query as before the requests, so a changed field, a new row or a lost row among these
  // columns would show.
  EXPECT_EQ(rows("SELECT id, hostname, management_ip, vendor, updated_at FROM devices ORDER BY id"),
            before);
}

// A save accepts a credential id that does not exist yet and creates a row for it, unlike the
// assignment command.
TEST_F(DeviceCommands, SaveCreatesAPlaceholderForAnUnknownCredential) {
  const auto answers = invoke({
      {"inventory_save_device", save_args("core-r1", R"(,"credentialId":" lab-nokia ")")},
      {"inventory_list_credentials"},
  });
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(answers[0].text.find(R"("credentialId":"lab-nokia")"), std::string::npos)
      << answers[0].text;
  // The padded " lab-nokia " is trimmed, and the placeholder uses the result as id, label and
  // secretRef alike, with type "unknown" and source "import". Its usedCount is 1 because the
  // device just saved refers to it. The builtin entry is listed although this test never made it.
  EXPECT_EQ(answers[1], answered(
      R"([{"authType":"transient-password","canDelete":false,"id":"ask-at-connect",)"
      R"("label":"Ask at connect","secretRef":"transient","source":"builtin","usedCount":0},)"
      R"({"authType":"unknown","canDelete":false,"id":"lab-nokia","label":"lab-nokia",)"
      R"("secretRef":"lab-nokia","source":"import","usedCount":1}])"));
}

TEST_F(DeviceCommands, FlagsDeleteAndAssignmentAnswerDeviceNotFoundForAnUnknownId) {
  // Requests 0 to 5 succeed, and repeating the recent flag is no error. Requests 6 to 9 miss
  // because these commands compare the id exactly: "Core-r1", " core-r1" and "core-r1 " are not
  // "core-r1". "nope" comes with a null credential, which skips the credential check, so the
  // missing device is what gets reported.
  const auto answers = invoke({
      {"inventory_save_device", save_args("core-r1")},
      {"inventory_set_device_favorite", R"({"deviceId":"core-r1","favorite":true})"},
      {"inventory_set_device_favorite", R"({"deviceId":"core-r1","favorite":false})"},
      {"inventory_mark_device_recent", R"({"deviceId":"core-r1"})"},
      {"inventory_mark_device_recent", R"({"deviceId":"core-r1"})"},
      {"inventory_save_device", save_args("core-r1", R"(,"vendor":"Cisco")")},
      {"inventory_set_device_favorite", R"({"deviceId":"Core-r1","favorite":true})"},
      {"inventory_mark_device_recent", R"({"deviceId":" core-r1"})"},
      {"inventory_set_device_credential", R"({"deviceId":"nope","credentialId":null})"},
      {"inventory_delete_device", R"({"deviceId":"core-r1 "})"},
      {"inventory_set_device_favorite", R"({"deviceId":"core-r1","favorite":"yes"})"},
  });
  ASSERT_EQ(answers.size(), 11u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(answers[i].ok) << i << ": " << answers[i].text;
  // A command that has no value to return answers JSON null.
  EXPECT_EQ(answers[1], answered("null"));
  for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(answers[i], failed("Device not found.")) << i;
  // A value of the wrong type is refused while the arguments are decoded, so the message names the
  // argument and the command.
  EXPECT_EQ(answers[10], failed("invalid args `favorite` for command "
                                "`inventory_set_device_favorite`: invalid type: string \"yes\", "
                                "expected a boolean"));
  // Favorite went to true and back to false, recent stayed set through the later save, and that
  // save's vendor was stored; the refused requests left no trace.
  EXPECT_EQ(rows("SELECT favorite, recent, vendor FROM devices"),
            (std::vector<std::string>{"0|1|Cisco"}));

  // The second delete matches no row any more, so deleting is not silently repeatable.
  EXPECT_EQ(invoke("inventory_delete_device", R"({"deviceId":"core-r1"})"), answered("null"));
  EXPECT_EQ(invoke("inventory_delete_device", R"({"deviceId":"core-r1"})"),
            failed("Device not found."));
}

TEST_F(DeviceCommands, CredentialAssignmentNeedsAnExistingCredentialAndClearsOnBlank) {
  const auto answers = invoke({
      {"inventory_save_device", save_args("core-r1", R"(,"credentialId":"ask-at-connect")")},
      {"inventory_set_device_credential", R"({"deviceId":"core-r1","credentialId":"missing"})"},
  });
  // The refused assignment must leave the device with the credential it had and must not add a
  // "missing" row to the credentials, which a save would have done.
  EXPECT_EQ(answers[1], failed("Credential not found."));
  EXPECT_EQ(rows("SELECT credential_id FROM devices"), (std::vector<std::string>{"ask-at-connect"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM credentials WHERE id = 'missing'"),
            (std::vector<std::string>{"0"}));

  // Cases that clear and cases that assign take turns, starting from the assigned credential, so
  // each one has to change the stored value and cannot pass on what the case before it left.
  struct Case {
    const char* args;
    const char* stored;
  } cases[] = {
      {R"({"deviceId":"core-r1","credentialId":"  "})", "NULL"},
      {R"({"deviceId":"core-r1","credentialId":" ask-at-connect "})", "ask-at-connect"},
      {R"({"deviceId":"core-r1","credentialId":null})", "NULL"},
      {R"({"deviceId":"core-r1","credentialId":"ask-at-connect"})", "ask-at-connect"},
      {R"({"deviceId":"core-r1"})", "NULL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invoke("inventory_set_device_credential", c.args), answered("null")) << c.args;
    EXPECT_EQ(rows("SELECT credential_id FROM devices"), (std::vector<std::string>{c.stored}))
        << c.args;
  }
}

TEST_F(DeviceCommands, ClearDeletesEveryDeviceButNoCredentialAndCountsThem) {
  // The first clear meets an inventory without devices and answers 0. The save of r1 creates the
  // placeholder credential "core", which must outlive the second clear.
  const auto answers = invoke({
      {"inventory_clear_devices"},
      {"inventory_save_device", save_args("r1", R"(,"credentialId":"core")")},
      {"inventory_save_device", save_args("r2")},
      {"inventory_save_device", save_args("r3")},
      {"inventory_clear_devices"},
      {"inventory_list_devices"},
  });
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[0], answered("0"));
  EXPECT_EQ(answers[4], answered("3"));
  EXPECT_EQ(answers[5], answered("[]"));
  EXPECT_EQ(rows("SELECT id FROM credentials ORDER BY id"),
            (std::vector<std::string>{"ask-at-connect", "core"}));
  // Clearing also leaves the seeded mark in app_settings.
  EXPECT_EQ(rows("SELECT value FROM app_settings WHERE key = 'inventory_seeded'"),
            (std::vector<std::string>{"1"}));
}

TEST_F(DeviceCommands, ListsByGroupThenHostnameInByteOrder) {
  // In byte order upper case comes before lower case: 'C' (0x43) sorts before 'a' (0x61), so group
  // Core precedes access, and 'R' before 'r' puts R2 ahead of r1-core. An order that ignored case
  // would turn both around.
  const auto answers = invoke({
      {"inventory_save_device", save_args("r1", R"(,"group":"access")")},
      {"inventory_save_device", save_args("r1-core", R"(,"group":"Core","id":"c1")")},
      {"inventory_save_device", save_args("R2", R"(,"group":"Core")")},
      {"inventory_list_devices"},
  });
  ASSERT_EQ(answers.size(), 4u);
  const std::string& list = answers[3].text;
  // The closing quote belongs to the search text, so "r1" does not find "r1-core".
  const auto at = [&](const char* hostname) {
    return list.find(std::string(R"("hostname":")") + hostname + "\"");
  };
  EXPECT_LT(at("R2"), at("r1-core"));
  EXPECT_LT(at("r1-core"), at("r1"));
  // npos is the largest position, so the comparison above would also pass if r1 were missing; this
  // check rules that out. The other two must be present, as each lies below another position.
  EXPECT_NE(at("r1"), std::string::npos);

  // One row that does not convert fails the whole list; nothing half written is answered.
  run_sql("UPDATE devices SET connection_port = 70000 WHERE hostname = 'r1'");
  // 70000 is above 65535, the highest port number. r1 is last in the list, so two devices have
  // already been converted when it fails, and the answer must still be the error alone.
  EXPECT_EQ(invoke("inventory_list_devices"),
            failed("Inventory database error: Integer 70000 out of range at index 4"));
}

}  // namespace
}  // namespace halvion
