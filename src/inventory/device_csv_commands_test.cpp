// The CSV commands driven through the real program, as the page drives them, over a real
// database file in a private data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

using ::testing::ElementsAre;
using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using testing::TempAppDir;

// Stops before FROM because devices_in() appends the table and the order. The column order fixes
// the "|"-separated rows that the tests expect; the favorite and recent flags are left out and
// queried separately.
constexpr char kDeviceColumns[] =
    "SELECT id, hostname, management_ip, connection_protocol, connection_port, vendor, model, "
    "role, location, os, uptime, status, device_group, credential_id, tags";

// The test driver hands each answer back re-encoded, with the keys of objects sorted.

std::vector<std::string> devices_in(const TempAppDir& dir, const std::string& columns = kDeviceColumns) {
  // Each call opens a connection of its own, so it sees what a command has committed and holds
  // nothing open once it returns.
  SqliteConnection db = testing::open_invoked_inventory(dir);
  return testing::rows(db, columns + " FROM devices ORDER BY id");
}

// append_json_string adds the quotes and escapes, so line breaks and quotes in the CSV arrive in
// the program unchanged.
std::string import_args(const std::string& csv) {
  std::string args = "{\"csvContent\": ";
  append_json_string(args, csv);
  return args + "}";
}

InvokeAnswer import_csv(const TempAppDir& dir, const std::string& csv) {
  return testing::invoke_once(testing::invoke_data_home(dir), "inventory_import_devices_csv",
                              import_args(csv));
}

// The export's text, out of its JSON answer.
std::string export_csv(const TempAppDir& dir) {
  const InvokeAnswer answer =
      testing::invoke_once(testing::invoke_data_home(dir), "inventory_export_devices_csv");
  EXPECT_TRUE(answer.ok) << answer.text;
  // The answer is a JSON string literal; decoding it gives back the raw CSV with real line feeds
  // and quotes.
  Result<JsonValue> text = parse_json_value(answer.text);
  if (!text.ok() || !text->is_string()) {
    // ADD_FAILURE records the failure and lets the function go on to its return; the fatal ASSERT
    // macros can be used only in functions that return void.
    ADD_FAILURE() << "the export answered " << answer.text;
    return "";
  }
  return text->as_string();
}

TEST(DeviceCsvCommands, AnExportReadBackByTheImportGivesTheSameInventory) {
  TempAppDir source;
  {
    // The inner scope closes this connection before the commands open the same database.
    SqliteConnection db = testing::open_invoked_inventory(source);
    // The values cover the quoting rules: a double quote in the vendor, a comma in the location
    // and the tags, and a line feed, made with char(10), in the other location. One device has a
    // credential, the other has NULL.
    testing::run(db,
                 "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
                 "VALUES ('lab-core', 'Lab core', 'stored-password', 'Ferrow/ssh/lab-core', 'user');"
                 "INSERT INTO devices (id, hostname, management_ip, connection_protocol, "
                 "connection_port, vendor, model, role, location, os, uptime, status, device_group, "
                 "credential_id, favorite, recent, tags) VALUES "
                 "('core-r1', 'core-r1', '10.0.0.1', 'ssh', 22, 'Acme \"Networks\"', 'X1', 'pe', "
                 "'Lab, rack 4', 'IOS-XR', '-', 'online', 'Core', 'lab-core', 1, 1, 'core,pe'),"
                 "('edge-1', 'edge-1', '192.0.2.7', 'telnet', 2323, 'Unknown', '-', '-', "
                 "'two' || char(10) || 'lines', '-', '-', 'offline', 'access', NULL, 0, 1, 'lab')");
  }
  const std::string csv = export_csv(source);
  // The NULL credential is written as an empty field. There are no columns for the favorite and
  // recent flags, which is why an import can't carry them over. Core comes before access because
  // the list is in byte order.
  EXPECT_EQ(csv,
            "id,hostname,managementIp,connectionProtocol,connectionPort,vendor,model,role,"
            "location,os,uptime,status,group,credentialId,tags\n"
            "core-r1,core-r1,10.0.0.1,ssh,22,\"Acme \"\"Networks\"\"\",X1,pe,\"Lab, rack 4\","
            "IOS-XR,-,online,Core,lab-core,\"core,pe\"\n"
            "edge-1,edge-1,192.0.2.7,telnet,2323,Unknown,-,-,\"two\nlines\",-,-,offline,access,,lab\n");

  const std::vector<std::string> expected = {
      "core-r1|core-r1|10.0.0.1|ssh|22|Acme \"Networks\"|X1|pe|Lab, rack 4|IOS-XR|-|online|Core|"
      "lab-core|core,pe",
      "edge-1|edge-1|192.0.2.7|telnet|2323|Unknown|-|-|two\nlines|-|-|offline|access|NULL|lab",
  };
  // Into the same inventory: every row finds its device by id, and the flags stay.
  EXPECT_EQ(import_csv(source, csv),
            answered(R"({"errors":[],"inserted":0,"skipped":0,"updated":2})"));
  EXPECT_EQ(devices_in(source), expected);
  // The flags are as they were inserted, so updating a device from a row doesn't reset them.
  EXPECT_THAT(devices_in(source, "SELECT id, favorite, recent"),
              ElementsAre("core-r1|1|1", "edge-1|0|1"));

  // Into an empty one: the same devices, with the flags off and the credential as a placeholder.
  TempAppDir copy;
  EXPECT_EQ(import_csv(copy, csv),
            answered(R"({"errors":[],"inserted":2,"skipped":0,"updated":0})"));
  EXPECT_EQ(devices_in(copy), expected);
  EXPECT_THAT(devices_in(copy, "SELECT id, favorite, recent"),
              ElementsAre("core-r1|0|0", "edge-1|0|0"));
  // Exporting the copy gives the same text again, so writing and reading lose nothing that the
  // file can hold.
  EXPECT_EQ(export_csv(copy), csv);
}

TEST(DeviceCsvCommands, ImportsAFileWrittenByASpreadsheet) {
  TempAppDir dir;
  // The text starts with a UTF-8 byte order mark and ends its lines with CR LF. "Host Name" and
  // "Management IP" must be recognised in spite of their spaces and capitals, and the "Notes"
  // column, which the inventory doesn't have, is ignored.
  const std::string csv =
      "\xEF\xBB\xBF"
      "Host Name,Management IP,Connection Protocol,Connection Port,Vendor,Location,Tags,Notes\r\n"
      "core-1,10.0.0.1,SSH,22,\"Acme, Inc.\",\"Hall 1\r\nRack 4\",\"core, pe\",\"first\r\nsecond\"\r\n"
      "\"edge \"\"west\"\"\",10.0.0.2,telnet,,Acme,,,\r\n";
  // Line breaks inside quotes belong to their field, so the text holds two records although it
  // spans more lines.
  EXPECT_EQ(import_csv(dir, csv),
            answered(R"({"errors":[],"inserted":2,"skipped":0,"updated":0})"));
  // Blank and absent columns get defaults: telnet without a port means 23, the group is
  // "Imported", the status "online", other texts "-". The break inside "Hall 1\r\nRack 4" is kept
  // as CR LF, and the id of edge "west" is its slug, edge-west.
  EXPECT_THAT(devices_in(dir),
              ElementsAre("core-1|core-1|10.0.0.1|ssh|22|Acme, Inc.|-|-|Hall 1\r\nRack 4|-|-|"
                          "online|Imported|NULL|core, pe",
                          "edge-west|edge \"west\"|10.0.0.2|telnet|23|Acme|-|-|-|-|-|online|"
                          "Imported|NULL|"));
}

TEST(DeviceCsvCommands, SkipsEachBadRowWithItsNumberAndReason) {
  TempAppDir dir;
  // The header counts as row 1, so the first device is row 2. A bad row is passed over and the
  // rows after it are still imported.
  const std::string csv =
      "id,hostname,managementIp,connectionProtocol,connectionPort,credentialId\n"
      ",good-1,10.0.0.1,,,\n"           // row 2: inserted
      ",short,10.0.0.2\n"               // row 3: too few fields
      ",,10.0.0.3,,,\n"                 // row 4
      ",no-ip,,,,\n"                    // row 5
      ",r6,10.0.0.6,rlogin,,\n"         // row 6
      ",r7,10.0.0.7,ssh,22.0,\n"        // row 7
      ",r8,10.0.0.8,TELNET,,\n"         // row 8: inserted, telnet on 23
      ",r9,10.0.0.9,ssh,0,\n"           // row 9
      "good-1,r8,10.0.0.10,,,\n"        // row 10: good-1 may not take r8's hostname
      ",good-1,10.0.0.11,ssh,+22,vault-7\n";  // row 11: updates good-1, new credential
  // Byte 92 is where record 3 begins, counted from zero: the header takes 72 bytes with its line
  // feed and row 2 takes 20. Of the ten rows, 2 and 8 are inserted, 11 is an update and the other
  // seven are skipped with a message each.
  EXPECT_EQ(import_csv(dir, csv),
            answered(R"({"errors":[)"
                     R"("Row 3 skipped: CSV error: record 3 (line: 3, byte: 92): found record )"
                     R"(with 3 fields, but the previous record has 6 fields",)"
                     R"("Row 4 skipped: missing hostname.",)"
                     R"("Row 5 skipped: missing management IP.",)"
                     R"("Row 6 skipped: Connection protocol must be ssh or telnet.",)"
                     R"("Row 7 skipped: Connection port must be a number: 22.0",)"
                     R"("Row 9 skipped: Connection port must be greater than zero.",)"
                     R"("Row 10 skipped: Device hostname r8 is already used by another )"
                     R"(device."],"inserted":2,"skipped":7,"updated":1})"));
  // good-1 has the address from row 11, not the one from the refused row 10. "+22" is accepted as
  // 22 although "22.0" was not, and "TELNET" is stored in lower case with its default port.
  EXPECT_THAT(devices_in(dir, "SELECT id, hostname, management_ip, connection_protocol, "
                              "connection_port, credential_id"),
              ElementsAre("good-1|good-1|10.0.0.11|ssh|22|vault-7", "r8|r8|10.0.0.8|telnet|23|NULL"));
  SqliteConnection db = testing::open_invoked_inventory(dir);
  // The unknown credential of row 11 was created with its id as label and secret_ref too.
  EXPECT_EQ(testing::value(db, "SELECT id || '|' || label || '|' || auth_type || '|' || "
                               "secret_ref || '|' || source FROM credentials WHERE id = 'vault-7'"),
            "vault-7|vault-7|unknown|vault-7|import");
}

TEST(DeviceCsvCommands, HostnamesWithOneSlugEachImportUnderAnIdOfTheirOwn) {
  TempAppDir dir;
  // Both names become the slug "sw1-dc1". They are still different host names, so the second row
  // is a new device and gets the suffix "-2" instead of overwriting the first.
  EXPECT_EQ(import_csv(dir, "hostname,managementIp\nsw1.dc1,10.0.0.1\nsw1-dc1,10.0.0.2\n"),
            answered(R"({"errors":[],"inserted":2,"skipped":0,"updated":0})"));
  EXPECT_THAT(devices_in(dir, "SELECT id, hostname"),
              ElementsAre("sw1-dc1|sw1.dc1", "sw1-dc1-2|sw1-dc1"));
}

TEST(DeviceCsvCommands, AHeaderWithoutARequiredColumnImportsNothing) {
  TempAppDir dir;
  // "ip" is not taken for managementIp. A missing required column fails the command as a whole,
  // unlike a bad row, and the message shows the name in the lower-case form used for matching.
  EXPECT_EQ(import_csv(dir, "hostname,ip\nr1,10.0.0.1\n"),
            failed("CSV import missing required header: managementip"));
  EXPECT_THAT(devices_in(dir), ElementsAre());
}

TEST(DeviceCsvCommands, KeepsNothingWhenSQLiteEndsTheTransactionByItself) {
  TempAppDir dir;
  {
    // A trigger that makes SQLite abandon the whole transaction at row 3, as a full disk or
    // an I/O error does.
    SqliteConnection db = testing::open_invoked_inventory(dir);
    // RAISE(ROLLBACK) undoes the transaction inside SQLite, not only the current statement, so r2
    // is lost as well.
    testing::run(db,
                 "CREATE TRIGGER abandon_r3 BEFORE INSERT ON devices WHEN NEW.hostname = 'r3' "
                 "BEGIN SELECT RAISE(ROLLBACK, 'transaction abandoned'); END");
  }
  // This error has to end the import rather than count as a skipped row. With the transaction
  // gone, SQLite commits each statement by itself, so carrying on would store r4 alone.
  EXPECT_EQ(import_csv(dir, "hostname,managementIp\nr2,10.0.0.2\nr3,10.0.0.3\nr4,10.0.0.4\n"),
            failed("Inventory database error: transaction abandoned"));
  EXPECT_THAT(devices_in(dir), ElementsAre());
}

}  // namespace
}  // namespace halvion
