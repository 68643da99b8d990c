/*
 * Runs both loads against a real inventory database from the fixture. Each test inserts its own
 * devices through add_device, calls a load and checks the records or the exact error text, so a
 * change of wording fails here too.
 */
#include "inventory/device_queries.h"

#include <gtest/gtest.h>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using DeviceQueries = testing::InventoryDatabaseTest;

// Fills the columns these tests don't vary with fixed text. Extra columns and values are pasted
// into the SQL as they stand, so each must begin with a comma and text values need their own
// quotes.
void add_device(SqliteConnection& db, const std::string& id, const std::string& hostname,
                const std::string& group, const std::string& extra_columns = "",
                const std::string& extra_values = "") {
  testing::run(db,
               "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, "
               "os, uptime, status, device_group" + extra_columns + ") VALUES ('" + id + "', '" +
                   hostname + "', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', '" + group +
                   "'" + extra_values + ")");
}

TEST_F(DeviceQueries, ListsByGroupThenHostnameInByteOrder) {
  // Inserted out of order on purpose: Core sorts before access because upper case has the smaller
  // byte values, and R2 comes before r1-core for the same reason.
  add_device(db(), "a1", "r1", "access");
  add_device(db(), "c-r1", "r1-core", "Core");
  add_device(db(), "c-r2", "R2", "Core");
  add_device(db(), "a0", "a0", "Access");
  auto devices = inventory_load_devices(db());
  ASSERT_TRUE(devices.ok()) << devices.error();
  std::vector<std::string> order;
  for (const auto& device : *devices) order.push_back(device.group + "/" + device.hostname);
  EXPECT_EQ(order, (std::vector<std::string>{"Access/a0", "Core/R2", "Core/r1-core", "access/r1"}));
}

TEST_F(DeviceQueries, OneRowThatDoesNotConvertFailsTheWholeList) {
  add_device(db(), "good", "good", "Core");
  // 70000 is a valid SQLite integer but exceeds the 65535 a 16-bit port can hold, so the failure
  // arises when the row is converted, not when it is inserted.
  add_device(db(), "bad", "bad", "Core", ", connection_port", ", 70000");
  auto devices = inventory_load_devices(db());
  ASSERT_FALSE(devices.ok());
  EXPECT_EQ(devices.error(), "Inventory database error: Integer 70000 out of range at index 4");
}

TEST_F(DeviceQueries, LoadsTheConnectionRowOfExactlyThatId) {
  add_device(db(), "r1", "core-r1", "Core", ", connection_protocol, connection_port", ", 'telnet', 2323");
  // r2 names neither protocol nor port, yet is expected to load as ssh on 22.
  add_device(db(), "r2", "core-r2", "Core", ", credential_id", ", 'ask-at-connect'");

  auto r1 = ssh_device_load(db(), "r1");
  ASSERT_TRUE(r1.ok()) << r1.error();
  EXPECT_EQ(*r1, (SshDeviceConnection{"r1", "core-r1", "10.0.0.1", "telnet", 2323, std::nullopt}));
  auto r2 = ssh_device_load(db(), "r2");
  ASSERT_TRUE(r2.ok()) << r2.error();
  EXPECT_EQ(*r2, (SshDeviceConnection{"r2", "core-r2", "10.0.0.1", "ssh", 22, "ask-at-connect"}));

  // The id is neither case-folded nor trimmed, and a host name does not stand in for it.
  for (const char* id : {"R1", " r1", "core-r1", ""}) {
    auto missing = ssh_device_load(db(), id);
    ASSERT_FALSE(missing.ok()) << id;
    EXPECT_EQ(missing.error(), "Device not found.") << id;
  }
}

TEST_F(DeviceQueries, ConnectionRowFailuresCarryTheDatabasePrefix) {
  // 65536 is the first value past the port range.
  add_device(db(), "r1", "core-r1", "Core", ", connection_port", ", 65536");
  auto out_of_range = ssh_device_load(db(), "r1");
  ASSERT_FALSE(out_of_range.ok());
  EXPECT_EQ(out_of_range.error(), "Inventory database error: Integer 65536 out of range at index 4");

  // Without the table the query itself fails, which must not be reported as a missing device.
  testing::run(db(), "DROP TABLE devices");
  auto no_table = ssh_device_load(db(), "r1");
  ASSERT_FALSE(no_table.ok());
  EXPECT_EQ(no_table.error(), "Inventory database error: no such table: devices");
}

}  // namespace
}  // namespace halvion
