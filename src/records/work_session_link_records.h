// One device linked to a Work Session. In JSON it stands only inside the linkedDevices list of
// a WorkSessionRecord, which writes and reads it through the same field table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

struct WorkSessionLinkedDevice {
  std::string device_id;                           // deviceId
  std::string hostname;
  std::string management_ip;                       // managementIp
  // An empty JSON string is read as a present empty text; only the row mapping turns a
  // stored empty text into absent.
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::string linked_at;                           // linkedAt

  bool operator==(const WorkSessionLinkedDevice&) const = default;
};

constexpr auto describe_record(const WorkSessionLinkedDevice*) {
  using R = WorkSessionLinkedDevice;
  return record_table<R>("WorkSessionLinkedDevice",
                         required_field("deviceId", &R::device_id),
                         required_field("hostname", &R::hostname),
                         required_field("managementIp", &R::management_ip),
                         optional_field("terminalSessionId", &R::terminal_session_id),
                         required_field("linkedAt", &R::linked_at));
}

}  // namespace halvion
