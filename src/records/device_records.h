// Inventory devices as the page sees them, and the outcome of a CSV import. Written only, as
// compact JSON; key order is declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/engine/record_table.h"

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

constexpr auto describe_record(const InventoryDeviceHealth*) {
  using R = InventoryDeviceHealth;
  return record_table<R>("InventoryDeviceHealth",
                         required_field("bgpValue", &R::bgp_value),
                         required_field("bgpStatus", &R::bgp_status),
                         required_field("isisValue", &R::isis_value),
                         required_field("isisStatus", &R::isis_status),
                         required_field("cpu", &R::cpu),
                         required_field("memory", &R::memory));
}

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

constexpr auto describe_record(const InventoryDeviceRecord*) {
  using R = InventoryDeviceRecord;
  return record_table<R>("InventoryDeviceRecord",
                         required_field("id", &R::id),
                         required_field("hostname", &R::hostname),
                         required_field("managementIp", &R::management_ip),
                         required_field("connectionProtocol", &R::connection_protocol),
                         required_field("connectionPort", &R::connection_port),
                         required_field("vendor", &R::vendor),
                         required_field("model", &R::model),
                         required_field("role", &R::role),
                         required_field("location", &R::location),
                         required_field("os", &R::os),
                         required_field("uptime", &R::uptime),
                         required_field("status", &R::status),
                         required_field("group", &R::group),
                         optional_field("credentialId", &R::credential_id),
                         required_field("favorite", &R::favorite),
                         required_field("recent", &R::recent),
                         required_field("tags", &R::tags),
                         required_field("health", &R::health));
}

struct InventoryCsvImportResult {
  std::uint64_t inserted = 0;
  std::uint64_t updated = 0;
  std::uint64_t skipped = 0;
  std::vector<std::string> errors;

  bool operator==(const InventoryCsvImportResult&) const = default;
};

constexpr auto describe_record(const InventoryCsvImportResult*) {
  using R = InventoryCsvImportResult;
  return record_table<R>("InventoryCsvImportResult",
                         required_field("inserted", &R::inserted),
                         required_field("updated", &R::updated),
                         required_field("skipped", &R::skipped),
                         required_field("errors", &R::errors));
}

}  // namespace halvion
