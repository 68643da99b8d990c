// The columns of the CSV device list, in the order the export writes them.
#pragma once

#include <array>
#include <string_view>

namespace halvion {

inline constexpr std::array<std::string_view, 15> kDeviceCsvHeader = {
    "id",     "hostname", "managementIp", "connectionProtocol", "connectionPort",
    "vendor", "model",    "role",         "location",           "os",
    "uptime", "status",   "group",        "credentialId",       "tags",
};

}  // namespace halvion
