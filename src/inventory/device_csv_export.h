// Writing the inventory as a CSV device list: the header of the 15 column names, then one
// record per device in the order given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvion {

// What the export writes of one device. Its members carry the names and types of the
// device record the page sees, which can take its place once it exists.
struct DeviceCsvFields {
  std::string id;
  std::string hostname;
  std::string management_ip;
  std::string connection_protocol;
  std::uint16_t connection_port = 22;
  std::string vendor;
  std::string model;
  std::string role;
  std::string location;
  std::string os;
  std::string uptime;
  std::string status;
  std::string group;
  std::optional<std::string> credential_id;
  std::vector<std::string> tags;
};

std::string write_devices_csv(std::span<const DeviceCsvFields> devices);

}  // namespace halvion
