// The normalised values of one device, handed to the insert-or-update that both a save from
// the editor and each row of a CSV import go through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvion {

struct PreparedDeviceRow {
  std::optional<std::string> id;
  std::string hostname;
  std::string management_ip;
  std::string connection_protocol;  // "ssh" or "telnet"
  std::uint16_t connection_port = 22;  // never 0
  std::string vendor;
  std::string model;
  std::string role;
  std::string location;
  std::string os;
  std::string uptime;
  std::string status;
  std::string group;
  std::optional<std::string> credential_id;
  std::string tags;  // the tags joined with ","

  bool operator==(const PreparedDeviceRow&) const = default;
};

}  // namespace halvion
