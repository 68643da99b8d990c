// Test support: the row a save or a CSV import makes of a device that gives nothing but its
// host name and management address: ssh on port 22, vendor "Unknown", "-" for model, role,
// location, os and uptime, status "online", no id, credential or tags. The group default is
// the caller's ("Manual" for a save, "Imported" for an import).
#pragma once

#include <string>

#include "inventory/prepared_device_row.h"

namespace halvion::testing {

inline PreparedDeviceRow device_row_with_defaults(std::string hostname, std::string management_ip,
                                                  std::string group) {
  PreparedDeviceRow row;
  row.hostname = std::move(hostname);
  row.management_ip = std::move(management_ip);
  row.connection_protocol = "ssh";
  row.connection_port = 22;
  row.vendor = "Unknown";
  row.model = row.role = row.location = row.os = row.uptime = "-";
  row.status = "online";
  row.group = std::move(group);
  return row;
}

}  // namespace halvion::testing
