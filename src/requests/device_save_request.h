// The device the page's editor or quick form sends to be saved (argument `device` of
// inventory_save_device). The reader tests kinds and ranges only: the command trims the
// texts, refuses a blank host name or address, picks the protocol for an empty
// `connectionProtocol` and the port for an absent `connectionPort`.
//
// `connectionProtocol` defaults to the empty text when its key is left out (null is still
// refused). In the array form it may only be left off an array that ends right there, and
// since `connectionPort` after it has no default, arrays of 3 and of 4 elements both fail
// with "invalid length 4, ...".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"

namespace halvion {

struct InventoryDeviceSaveRequest {
  std::optional<std::string> id;  // none or blank: a new device
  std::string hostname;
  std::string management_ip;                     // managementIp
  std::string connection_protocol;               // connectionProtocol: "" when left out
  std::optional<std::uint16_t> connection_port;  // connectionPort: 0 to 65535, or none
  std::string vendor;
  std::string model;
  std::string role;
  std::string location;
  std::string os;
  std::string uptime;
  std::string status;
  std::string group;
  std::optional<std::string> credential_id;  // credentialId
  std::vector<std::string> tags;

  bool operator==(const InventoryDeviceSaveRequest&) const = default;
};

constexpr auto describe_record(const InventoryDeviceSaveRequest*) {
  using R = InventoryDeviceSaveRequest;
  return record_table<R>(
      "InventoryDeviceSaveRequest", optional_field("id", &R::id),
      required_field("hostname", &R::hostname), required_field("managementIp", &R::management_ip),
      defaulted_field("connectionProtocol", &R::connection_protocol),
      optional_field("connectionPort", &R::connection_port), required_field("vendor", &R::vendor),
      required_field("model", &R::model), required_field("role", &R::role),
      required_field("location", &R::location), required_field("os", &R::os),
      required_field("uptime", &R::uptime), required_field("status", &R::status),
      required_field("group", &R::group), optional_field("credentialId", &R::credential_id),
      required_field("tags", &R::tags));
}

}  // namespace halvion
