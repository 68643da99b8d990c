/*
 * Compares the complete text of write_devices_csv with literal output, so column order, quoting
 * and line ends are all pinned at once. A shared two-device sample feeds the main test, and an
 * empty list covers the other end.
 */
#include "inventory/device_csv_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvion {
namespace {

// The first device carries the texts that need quoting, the second has no credential and a single
// tag.
std::vector<InventoryDeviceRecord> sample_devices() {
  InventoryDeviceRecord core;
  core.id = "core-r1";
  core.hostname = "core-r1";
  core.management_ip = "10.0.0.1";
  core.connection_protocol = "ssh";
  core.connection_port = 22;
  core.vendor = "Acme \"Networks\"";
  core.model = "X1";
  core.role = "pe";
  core.location = "Lab, rack 4";
  core.os = "IOS-XR";
  core.uptime = "-";
  core.status = "online";
  core.group = "Core";
  core.credential_id = "lab-nokia";
  core.tags = {"core", "pe"};
  core.favorite = true;  // flags and health are not part of the list
  core.health.cpu = "12%";

  InventoryDeviceRecord edge;
  edge.id = "edge-1";
  edge.hostname = "edge-1";
  edge.management_ip = "192.0.2.7";
  edge.connection_protocol = "telnet";
  edge.connection_port = 2323;
  edge.vendor = "Unknown";
  edge.model = edge.role = edge.location = edge.os = edge.uptime = "-";
  edge.status = "offline";
  edge.group = "access";
  edge.tags = {"lab"};
  return {core, edge};
}

TEST(DeviceCsvExportTest, WritesTheHeaderAndOneRecordPerDevice) {
  // Quotes inside the vendor are doubled, and the location is quoted for its comma. Two tags join
  // to core,pe and so need quotes too, while the lone tag lab does not. The missing credential
  // shows as two commas in a row before lab.
  EXPECT_EQ(write_devices_csv(sample_devices()),
            "id,hostname,managementIp,connectionProtocol,connectionPort,vendor,model,role,"
            "location,os,uptime,status,group,credentialId,tags\n"
            "core-r1,core-r1,10.0.0.1,ssh,22,\"Acme \"\"Networks\"\"\",X1,pe,\"Lab, rack 4\","
            "IOS-XR,-,online,Core,lab-nokia,\"core,pe\"\n"
            "edge-1,edge-1,192.0.2.7,telnet,2323,Unknown,-,-,-,-,-,offline,access,,lab\n");
}

TEST(DeviceCsvExportTest, AnEmptyInventoryIsTheHeaderLineAlone) {
  EXPECT_EQ(write_devices_csv({}),
            "id,hostname,managementIp,connectionProtocol,connectionPort,vendor,model,role,"
            "location,os,uptime,status,group,credentialId,tags\n");
}

}  // namespace
}  // namespace halvion
