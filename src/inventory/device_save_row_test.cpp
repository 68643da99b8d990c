/*
 * Exercises the validation and defaulting of a save request with no database. Tests change a few
 * fields of a request, prepare it, and compare either the error text or the resulting row.
 */
#include "inventory/device_save_row.h"
#include "inventory/testing/device_row_with_defaults.h"

#include <gtest/gtest.h>

#include <functional>

namespace halvion {
namespace {

// A request that passes validation, with each descriptive field set to something other than its
// default. Id, credential, protocol, port and tags stay as the request type initializes them.
InventoryDeviceSaveRequest editor_device() {
  InventoryDeviceSaveRequest device;
  device.hostname = "core-r1";
  device.management_ip = "10.0.0.1";
  device.vendor = "Nokia";
  device.model = "7750";
  device.role = "pe";
  device.location = "Lab";
  device.os = "SR OS";
  device.uptime = "3 days";
  device.status = "offline";
  device.group = "Core";
  return device;
}

TEST(DeviceSaveRow, RefusesInValidationOrder) {
  // Cases that break several rules at once show which check runs first: the first one also has an
  // empty address and port 0, yet must report the host name.
  struct Case {
    const char* name;
    std::function<void(InventoryDeviceSaveRequest&)> change;
    const char* error;
  } cases[] = {
      {"blank hostname first", [](auto& d) { d.hostname = " \u3000 "; d.management_ip = ""; d.connection_port = 0; },
       "Device hostname is required."},
      {"blank address", [](auto& d) { d.management_ip = "\t"; d.connection_protocol = "rlogin"; },
       "Device management IP is required."},
      {"protocol before port", [](auto& d) { d.connection_protocol = "rlogin"; d.connection_port = 0; },
       "Connection protocol must be ssh or telnet."},
      {"port zero", [](auto& d) { d.connection_port = 0; }, "Connection port must be greater than zero."},
  };
  // Each case starts from a fresh device, so one case's change cannot leak into the next.
  for (const Case& c : cases) {
    InventoryDeviceSaveRequest device = editor_device();
    c.change(device);
    Result<PreparedDeviceRow> row = prepare_device_save_row(device);
    ASSERT_FALSE(row.ok()) << c.name;
    EXPECT_EQ(row.error(), c.error) << c.name;
  }
}

TEST(DeviceSaveRow, TrimsAndFillsTheBlankFieldsWithTheirDefaults) {
  // Only the host name and address carry real text; the other fields are blank or never set.
  InventoryDeviceSaveRequest device;
  device.id = "  ";
  device.hostname = "  core-r1 ";
  device.management_ip = " 10.0.0.1\n";
  device.vendor = "   ";
  device.credential_id = " \t";
  device.tags = {" a ", "", "b", "a"};
  Result<PreparedDeviceRow> row = prepare_device_save_row(device);
  ASSERT_TRUE(row.ok()) << row.error();
  // Comparing the whole row also catches a wrong default in a field this test does not mention,
  // such as the group or the port.
  PreparedDeviceRow expected = testing::device_row_with_defaults("core-r1", "10.0.0.1", "Manual");
  expected.tags = "a,b,a";
  EXPECT_EQ(*row, expected);
}

TEST(DeviceSaveRow, KeepsGivenValuesTrimmed) {
  // Blanks around the id matter because devices are later matched by exact id: " r1 " would not
  // find r1.
  InventoryDeviceSaveRequest device = editor_device();
  device.id = " r1 ";
  device.credential_id = " core ";
  device.group = " Core ";
  Result<PreparedDeviceRow> row = prepare_device_save_row(device);
  ASSERT_TRUE(row.ok()) << row.error();
  EXPECT_EQ(row->id, "r1");
  EXPECT_EQ(row->credential_id, "core");
  EXPECT_EQ(row->group, "Core");
  EXPECT_EQ(row->status, "offline");
  EXPECT_EQ(row->vendor, "Nokia");
}

TEST(DeviceSaveRow, PicksThePortFromTheProtocolOnlyWhenNoneIsGiven) {
  // Telnet with port 22 keeps 22, since a given port wins over the protocol's default of 23. Ports
  // 1 and 65535 are the ends of the accepted range, and an empty protocol counts as ssh.
  struct Case {
    const char* protocol;
    std::optional<std::uint16_t> port;
    const char* stored_protocol;
    std::uint16_t stored_port;
  } cases[] = {
      {" TELNET ", std::nullopt, "telnet", 23},
      {"", std::nullopt, "ssh", 22},
      {"Ssh", std::nullopt, "ssh", 22},
      {"telnet", 22, "telnet", 22},
      {"ssh", 65535, "ssh", 65535},
      {"ssh", 1, "ssh", 1},
  };
  for (const Case& c : cases) {
    InventoryDeviceSaveRequest device = editor_device();
    device.connection_protocol = c.protocol;
    device.connection_port = c.port;
    Result<PreparedDeviceRow> row = prepare_device_save_row(device);
    ASSERT_TRUE(row.ok()) << c.protocol << ": " << row.error();
    EXPECT_EQ(row->connection_protocol, c.stored_protocol) << c.protocol;
    EXPECT_EQ(row->connection_port, c.stored_port) << c.protocol;
  }
}

}  // namespace
}  // namespace halvion
