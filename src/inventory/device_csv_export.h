// Writing the inventory as a CSV device list: the header of the 15 column names, then one
// record per device in the order given.
#pragma once

#include <span>
#include <string>

#include "records/device_records.h"

namespace halvion {

// The texts as stored, the port in decimal digits, an empty field for a device without a
// credential and the tags joined with ",". Flags and health are not part of the list.
std::string write_devices_csv(std::span<const InventoryDeviceRecord> devices);

}  // namespace halvion
