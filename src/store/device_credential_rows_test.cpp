/*
 * Checks how stored device and credential rows become records, in what order lists come back, and
 * which exact text a bad row fails with. The tests write rows with plain SQL, so they can store
 * values a reader must refuse, such as port 70000 or broken UTF-8. They then read through the row
 * functions and compare records, id sequences or messages. Error texts carry a column index, so
 * reordering a SELECT list changes what these tests expect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/engine/record_writer.h"
#include "store/credential_rows.h"
#include "store/device_rows.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using testing::run;

using DeviceRows = testing::InventoryDatabaseTest;
using CredentialRows = testing::InventoryDatabaseTest;

// Inserts a device with fixed filler values and leaves unnamed columns to the table's defaults.
// The extra columns and values are pasted in as SQL, so both must begin with ", " and list the
// same number of items, with texts already quoted. The id, host name and group are quoted here
// without escaping and must not contain an apostrophe.
void insert_device(SqliteConnection& db, const std::string& id, const std::string& hostname,
                   const std::string& group, const std::string& extra_columns = "",
                   const std::string& extra_values = "") {
  run(db, "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, "
          "uptime, status, device_group" + extra_columns + ") VALUES ('" + id + "', '" + hostname +
              "', '10.0.0.1', 'Vendor', 'Model', 'core', 'Lab', 'OS 1', '3d', 'online', '" + group +
              "'" + extra_values + ")");
}

// Tags are stored as one comma-separated text. Splitting trims each piece and then drops the empty
// ones, but keeps duplicates.
TEST(SplitDeviceTags, TrimsDropsEmptiesAndKeepsOrder) {
  // " a , ,b,," splits into five pieces, of which " a " and "b" remain once trimmed. The fourth
  // case shows that trimming covers Unicode spaces too: a no-break space and an em space go along
  // with the tab.
  struct Case {
    const char* stored;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"a,b,a", {"a", "b", "a"}},
      {" a , ,b,,", {"a", "b"}},
      {"\u00a0core\u2003,  edge\t", {"core", "edge"}},
      {",", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_device_tags(c.stored), c.expected) << c.stored;
}

// Gives the optional columns values that differ from their defaults, so a column left unread would
// show up in the comparison.
TEST_F(DeviceRows, ADeviceRowFillsEveryField) {
  run(db(), "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
            "VALUES ('lab', 'Lab', 'stored-password', 'Ferrow/ssh/lab', 'user')");
  // The favorite flag is stored as 2 to show that it reads as true without being 1. The tags text
  // has a blank piece, which must vanish.
  insert_device(db(), "r1", "R1", "Core",
                ", connection_protocol, connection_port, credential_id, favorite, recent, tags, "
                "bgp_value, bgp_status, isis_value, isis_status, cpu, memory",
                ", 'telnet', 2323, 'lab', 2, 0, ' wan , ,lab', '4 peers', 'up', '2 adj', 'up', "
                "'12%', '40%'");
  auto device = query_device_row(db(), "r1");
  ASSERT_TRUE(device.ok()) << device.error();
  // Built field by field and compared as a whole, so fields mixed up by a wrong column index are
  // caught wherever their values differ.
  InventoryDeviceRecord expected;
  expected.id = "r1";
  expected.hostname = "R1";
  expected.management_ip = "10.0.0.1";
  expected.connection_protocol = "telnet";
  expected.connection_port = 2323;
  expected.vendor = "Vendor";
  expected.model = "Model";
  expected.role = "core";
  expected.location = "Lab";
  expected.os = "OS 1";
  expected.uptime = "3d";
  expected.status = "online";
  expected.group = "Core";
  expected.credential_id = "lab";
  expected.favorite = true;
  expected.recent = false;
  expected.tags = {"wan", "lab"};
  expected.health = {"4 peers", "up", "2 adj", "up", "12%", "40%"};
  EXPECT_EQ(*device, expected);

  // The defaults of a fresh row: no credential, no tags, the placeholder health.
  insert_device(db(), "r2", "R2", "Core");
  auto plain = query_device_row(db(), "r2");
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain->credential_id, std::nullopt);
  EXPECT_TRUE(plain->tags.empty());
  EXPECT_EQ(plain->connection_port, 22);
  EXPECT_EQ(plain->health, (InventoryDeviceHealth{"-", "not connected", "-", "not connected", "-", "-"}));

  // An unknown id is a failure of its own kind, which callers can tell from a database error
  // through is_no_row().
  auto missing = query_device_row(db(), "nope");
  EXPECT_TRUE(missing.is_no_row());
  // optional_row turns that one failure into success with an empty optional, for callers to whom
  // absence is a normal answer.
  auto absent = optional_row(query_device_row(db(), "nope"));
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
}

// Byte order puts capitals before small letters, in groups and in host names alike.
TEST_F(DeviceRows, TheListIsOrderedByGroupThenHostnameInByteOrder) {
  run(db(), "DROP INDEX ux_devices_hostname");  // host names repeat across groups here
  insert_device(db(), "a", "r1", "access");
  insert_device(db(), "b", "r1", "Core");
  insert_device(db(), "c", "r2", "access");
  insert_device(db(), "d", "R2", "Core");
  insert_device(db(), "e", "R2", "access");
  auto devices = collect_device_rows(db());
  ASSERT_TRUE(devices.ok()) << devices.error();
  std::string order;
  for (const auto& device : *devices) order += device.id;
  // "Core" sorts before "access" because C is 0x43 and a is 0x61. Within Core, R2 (d) precedes r1
  // (b); within access the order is R2 (e), r1 (a), r2 (c).
  EXPECT_EQ(order, "dbeac");
  // In that order from an index: no sort of every device within its group.
  const std::vector<std::string> plan =
      testing::rows(db(), std::string("EXPLAIN QUERY PLAN SELECT ") + kDeviceColumnsSql +
                              " FROM devices ORDER BY device_group ASC, hostname ASC");
  // One plan row means a plain index scan. If SQLite had to sort, a second row would report a
  // temporary B-tree for the ORDER BY.
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_NE(plan[0].find("SCAN devices USING INDEX idx_devices_list_order"), std::string::npos)
      << plan[0];
}

// The walk hands out views of each row, reused from one row to the next: each must write
// exactly what the list's own record of that row writes, and a bad row fails the walk with
// the list's text.
TEST_F(DeviceRows, TheWalkWritesEachRowAsTheListDoes) {
  run(db(), "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
            "VALUES ('lab', 'Lab', 'stored-password', 'Ferrow/ssh/lab', 'user')");
  // Quotes and a non-ASCII letter here, and a tab in the next row, make the writer escape or pass
  // through text taken from a view.
  insert_device(db(), "a", "Zürich \"core\"", "Core", ", tags, credential_id",
                ", 'wan,lab,edge,x', 'lab'");
  // The walk visits b, a, c, so the tag count goes 1, 4, 0 and the credential goes null, 'lab',
  // null. Anything left over in the reused view from the row before would change the written text.
  insert_device(db(), "b", "R2\tback", "Core", ", tags, favorite, cpu", ", ' solo ', 1, '12%'");
  insert_device(db(), "c", "r3", "access", ", tags", ", ''");
  auto listed = collect_device_rows(db());
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 3u);

  // Each view is turned into a string of its own inside the callback, because its contents do not
  // outlast the step to the next row.
  std::vector<std::string> walked;
  Status walk = for_each_device_row(db(), [&](const InventoryDeviceRowView& device) -> Status {
    walked.push_back(record_to_compact_json(device));
    return ok_status();
  });
  ASSERT_TRUE(walk.ok()) << walk.error();
  ASSERT_EQ(walked.size(), 3u);
  // Compares the two paths row by row, which also proves that they share one order.
  for (std::size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(walked[i], record_to_compact_json((*listed)[i])) << i;
  }
  // Also pinned as literal text, because a mistake shared by the list and the walk would pass the
  // comparison above. The stored tab appears as the JSON escape \t.
  EXPECT_EQ(walked[0],
            R"({"id":"b","hostname":"R2\tback","managementIp":"10.0.0.1","connectionProtocol":"ssh",)"
            R"("connectionPort":22,"vendor":"Vendor","model":"Model","role":"core","location":"Lab",)"
            R"("os":"OS 1","uptime":"3d","status":"online","group":"Core","credentialId":null,)"
            R"("favorite":true,"recent":false,"tags":["solo"],"health":{"bgpValue":"-",)"
            R"("bgpStatus":"not connected","isisValue":"-","isisStatus":"not connected",)"
            R"("cpu":"12%","memory":"-"}})");

  // The bytes are 0x4f, a valid "O", and 0xff, which cannot occur in UTF-8. Hence the message: one
  // valid byte precedes the fault, and `os` is column 9 counted from 0.
  run(db(), "UPDATE devices SET os = CAST(x'4fff' AS TEXT) WHERE id = 'c'");
  const std::string bad = "Conversion error from type Text at index: 9, invalid utf-8 sequence of 1 bytes from index 1";
  EXPECT_EQ(collect_device_rows(db()).error(), bad);
  // The callback returns success, so the error must come from reading the row.
  EXPECT_EQ(for_each_device_row(db(), [](const InventoryDeviceRowView&) { return ok_status(); }).error(),
            bad);
}

// One bad row fails the list as a whole instead of being skipped. Ports must fit 16 bits without a
// sign: 70000 and -1 are refused, and 65535 is the largest accepted.
TEST_F(DeviceRows, APortOutOfRangeFailsTheWholeList) {
  insert_device(db(), "a", "A", "Core");
  insert_device(db(), "b", "B", "Core", ", connection_port", ", 70000");
  auto devices = collect_device_rows(db());
  EXPECT_EQ(devices.error(), "Integer 70000 out of range at index 4");
  run(db(), "UPDATE devices SET connection_port = -1 WHERE id = 'b'");
  EXPECT_EQ(collect_device_rows(db()).error(), "Integer -1 out of range at index 4");
  run(db(), "UPDATE devices SET connection_port = 65535 WHERE id = 'b'");
  ASSERT_TRUE(collect_device_rows(db()).ok());
}

// Flags and tags are read before the other columns, the health columns last.
TEST_F(DeviceRows, TheFirstColumnReadDecidesTheFailure) {
  // One valid SQL literal per column, at the same index as its name in `names`. A case replaces
  // single entries, so the columns it does not touch cannot fail.
  const std::vector<std::string> good = {
      "'id'", "'host'", "'10.0.0.1'", "'ssh'", "22", "'v'", "'m'", "'r'", "'l'", "'o'", "'u'",
      "'s'", "'g'", "NULL", "0", "0", "''", "'-'", "'-'", "'-'", "'-'", "'-'", "'-'"};
  const std::vector<std::string> names = {
      "id", "hostname", "management_ip", "connection_protocol", "connection_port", "vendor",
      "model", "role", "location", "os", "uptime", "status", "device_group", "credential_id",
      "favorite", "recent", "tags", "bgp_value", "bgp_status", "isis_value", "isis_status",
      "cpu", "memory"};
  // Each case with several bad columns shows which is read first. A NULL id at 0 loses to a bad
  // flag at 14, since flags and tags come first. Then the remaining columns go from left to right:
  // the blob at 1 beats the port at 4, and the credential id at 13 beats the health value at 17.
  struct Case {
    std::vector<std::pair<int, std::string>> bad;
    std::string expected;
  } cases[] = {
      {{{0, "NULL"}, {14, "'yes'"}}, "Invalid column type Text at index: 14, name: favorite"},
      {{{0, "NULL"}, {15, "NULL"}}, "Invalid column type Null at index: 15, name: recent"},
      {{{0, "5"}, {16, "NULL"}}, "Invalid column type Null at index: 16, name: tags"},
      {{{4, "70000"}, {22, "NULL"}, {1, "x'00'"}}, "Invalid column type Blob at index: 1, name: hostname"},
      {{{13, "7"}, {17, "NULL"}}, "Invalid column type Integer at index: 13, name: credential_id"},
      {{{4, "'22'"}}, "Invalid column type Text at index: 4, name: connection_port"},
      {{{21, "1.5"}}, "Invalid column type Real at index: 21, name: cpu"},
  };
  // Selects bare literals instead of reading a table, so no column type can convert them: '22'
  // stays a text and is refused as a port.
  for (const Case& c : cases) {
    std::vector<std::string> values = good;
    for (const auto& [index, value] : c.bad) values[index] = value;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The alias matters because the message quotes the column's name as well as its index.
      sql += (i ? ", " : "") + values[i] + " AS " + names[i];
    }
    auto statement = db().prepare(sql);
    ASSERT_TRUE(statement.ok()) << statement.error();
    EXPECT_EQ(query_one_row(*statement, {}, inventory_device_from_row).error(), c.expected) << sql;
  }
}

// These lookups read a few columns each, with their own statements, so their column indexes differ
// from those of the full device row.
TEST_F(DeviceRows, ConnectionLookupsReadTheirColumns) {
  insert_device(db(), "r1", "R1", "Core", ", connection_protocol, connection_port", ", 'telnet', 23");
  auto target = query_device_connection_target(db(), "r1");
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_EQ(target->hostname + " " + target->management_ip + " " + target->connection_protocol + " " +
                std::to_string(target->connection_port),
            "R1 10.0.0.1 telnet 23");

  // Same device, but this lookup also reads the credential id, which is none because the insert
  // did not set it.
  auto with_credential = query_device_connection_with_credential(db(), "r1");
  ASSERT_TRUE(with_credential.ok()) << with_credential.error();
  EXPECT_EQ(with_credential->connection_port, 23);
  EXPECT_EQ(with_credential->credential_id, std::nullopt);

  auto address = query_device_address(db(), "r1");
  ASSERT_TRUE(address.ok()) << address.error();
  EXPECT_EQ(address->hostname + " " + address->management_ip, "R1 10.0.0.1");

  // All three report an unknown device as no row, as the full device query does.
  EXPECT_TRUE(query_device_connection_target(db(), "r9").is_no_row());
  EXPECT_TRUE(query_device_connection_with_credential(db(), "r9").is_no_row());
  EXPECT_TRUE(query_device_address(db(), "r9").is_no_row());

  // The same bad port is reported at index 3 by one lookup and at 4 by the other, because it
  // stands at a different place in each SELECT list.
  run(db(), "UPDATE devices SET connection_port = 99999 WHERE id = 'r1'");
  EXPECT_EQ(query_device_connection_target(db(), "r1").error(), "Integer 99999 out of range at index 3");
  EXPECT_EQ(query_device_connection_with_credential(db(), "r1").error(),
            "Integer 99999 out of range at index 4");
}

// The built-in ids match as whole strings, with no trimming or case folding.
TEST(BuiltinCredentialIds, AreExactAndCaseSensitive) {
  EXPECT_TRUE(is_builtin_credential_id("ask-at-connect"));
  EXPECT_TRUE(is_builtin_credential_id("lab-nokia"));
  // Near misses: another case, a trailing blank, the empty text, a prefix and a longer id.
  for (const char* other : {"Ask-at-connect", "lab-nokia ", "", "lab", "ask-at-connect-2"}) {
    EXPECT_FALSE(is_builtin_credential_id(other)) << other;
  }
}

// Deletion needs two things at once: no device uses the credential, and it is not built in. The
// rows cover the combinations.
TEST_F(CredentialRows, TheListCountsDevicesAndSaysWhatMayBeDeleted) {
  // `ask-at-connect` is not inserted here, yet it appears in the list below, so the database
  // already holds it.
  run(db(), "INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES "
            "('lab-nokia', 'Lab Nokia', 'stored-password', 'Ferrow/ssh/lab-nokia', 'env'),"
            "('core', 'core logins', 'stored-password', 'Ferrow/ssh/core', 'user'),"
            "('spare', 'Spare', 'stored-password', 'Ferrow/ssh/spare', 'user')");
  // Two devices share 'core', one uses a built-in credential, and r4 has none and so adds to no
  // count.
  insert_device(db(), "r1", "R1", "Core", ", credential_id", ", 'core'");
  insert_device(db(), "r2", "R2", "Core", ", credential_id", ", 'core'");
  insert_device(db(), "r3", "R3", "Core", ", credential_id", ", 'ask-at-connect'");
  insert_device(db(), "r4", "R4", "Core");

  auto credentials = collect_credential_list_rows(db());
  ASSERT_TRUE(credentials.ok()) << credentials.error();
  std::vector<std::string> shown;
  for (const auto& c : *credentials) {
    shown.push_back(c.id + "|" + c.label + "|" + c.auth_type + "|" + c.secret_ref + "|" + c.source +
                    "|" + std::to_string(c.used_count) + "|" + (c.can_delete ? "delete" : "keep"));
  }
  // Ordered by label in byte order, which puts "core logins" after "Spare". `lab-nokia` is kept
  // with a count of 0 because of its id, whatever its source says, while `spare` with the same
  // count may go.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "ask-at-connect|Ask at connect|transient-password|transient|builtin|1|keep",
                       "lab-nokia|Lab Nokia|stored-password|Ferrow/ssh/lab-nokia|env|0|keep",
                       "spare|Spare|stored-password|Ferrow/ssh/spare|user|0|delete",
                       "core|core logins|stored-password|Ferrow/ssh/core|user|2|keep",
                   }));

  // Frees the built-in credential from its one device. Before this, its use alone would have
  // forbidden deletion; now the id is the sole reason left.
  run(db(), "UPDATE devices SET credential_id = NULL WHERE id = 'r3'");
  auto again = collect_credential_list_rows(db());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->front().used_count, 0);
  EXPECT_FALSE(again->front().can_delete);  // built in, unused or not
}

}  // namespace
}  // namespace halvion
