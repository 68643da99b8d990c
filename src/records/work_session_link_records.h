// One device linked to a Work Session. In JSON it stands only inside the linkedDevices list of
// a WorkSessionRecord.
#pragma once

#include <optional>
#include <string>

namespace halvion {

struct WorkSessionLinkedDevice {
  std::string device_id;                          // deviceId, required
  std::string hostname;                           // required
  std::string management_ip;                      // managementIp, required
  std::optional<std::string> terminal_session_id; // terminalSessionId; "" read stays ""
  std::string linked_at;                          // linkedAt, required

  bool operator==(const WorkSessionLinkedDevice&) const = default;
};

}  // namespace halvion
