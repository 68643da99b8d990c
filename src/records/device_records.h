// Inventory devices as the page sees them, and the outcome of a CSV import. Written only, as
// compact JSON; key order is declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvion {

// The health summary, written only nested under `health` of a device.
struct InventoryDeviceHealth {
  std::string bgp_value;    // bgpValue
  std::string bgp_status;   // bgpStatus
  std::string isis_value;   // isisValue
  std::string isis_status;  // isisStatus
  std::string cpu;          // cpu
  std::string memory;       // memory

  bool operator==(const InventoryDeviceHealth&) const = default;
};

struct InventoryDeviceRecord {
  std::string id;
  std::string hostname;
  std::string management_ip;        // managementIp
  std::string connection_protocol;  // connectionProtocol
  std::uint16_t connection_port = 0;  // connectionPort
  std::string vendor;
  std::string model;
  std::string role;
  std::string location;
  std::string os;
  std::string uptime;
  std::string status;
  std::string group;                         // column device_group
  std::optional<std::string> credential_id;  // credentialId: null without a credential
  bool favorite = false;
  bool recent = false;
  std::vector<std::string> tags;
  InventoryDeviceHealth health;

  bool operator==(const InventoryDeviceRecord&) const = default;
};

struct InventoryCsvImportResult {
  std::uint64_t inserted = 0;
  std::uint64_t updated = 0;
  std::uint64_t skipped = 0;
  std::vector<std::string> errors;

  bool operator==(const InventoryCsvImportResult&) const = default;
};

}  // namespace halvion
