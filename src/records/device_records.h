// Inventory devices as the page sees them, and the outcome of a CSV import. Written only, as
// compact JSON; key order is declaration order.
//
// A device is declared once over its text type: InventoryDeviceRecord owns its texts;
// InventoryDeviceRowView views the texts of the database row a list walk stands on, valid
// until the walk steps on, so that a list of thousands is written without a copy of each text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/engine/record_table.h"

namespace halvion {

// The health summary, written only nested under `health` of a device.
template <typename Text>
struct BasicInventoryDeviceHealth {
  Text bgp_value;    // bgpValue
  Text bgp_status;   // bgpStatus
  Text isis_value;   // isisValue
  Text isis_status;  // isisStatus
  Text cpu;          // cpu
  Text memory;       // memory

  bool operator==(const BasicInventoryDeviceHealth&) const = default;
};

template <typename Text>
constexpr auto describe_record(const BasicInventoryDeviceHealth<Text>*) {
  using R = BasicInventoryDeviceHealth<Text>;
  return record_table<R>("InventoryDeviceHealth",
                         required_field("bgpValue", &R::bgp_value),
                         required_field("bgpStatus", &R::bgp_status),
                         required_field("isisValue", &R::isis_value),
                         required_field("isisStatus", &R::isis_status),
                         required_field("cpu", &R::cpu),
                         required_field("memory", &R::memory));
}

template <typename Text>
struct BasicInventoryDeviceRecord {
  Text id;
  Text hostname;
  Text management_ip;        // managementIp
  Text connection_protocol;  // connectionProtocol
  std::uint16_t connection_port = 0;  // connectionPort
  Text vendor;
  Text model;
  Text role;
  Text location;
  Text os;
  Text uptime;
  Text status;
  Text group;                         // column device_group
  std::optional<Text> credential_id;  // credentialId: null without a credential
  bool favorite = false;
  bool recent = false;
  std::vector<Text> tags;
  BasicInventoryDeviceHealth<Text> health;

  bool operator==(const BasicInventoryDeviceRecord&) const = default;
};

template <typename Text>
constexpr auto describe_record(const BasicInventoryDeviceRecord<Text>*) {
  using R = BasicInventoryDeviceRecord<Text>;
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

using InventoryDeviceHealth = BasicInventoryDeviceHealth<std::string>;
using InventoryDeviceRecord = BasicInventoryDeviceRecord<std::string>;
using InventoryDeviceRowView = BasicInventoryDeviceRecord<std::string_view>;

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
