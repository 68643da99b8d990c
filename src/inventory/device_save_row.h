// The editor's device turned into the row the insert-or-update takes: texts trimmed, the
// blank descriptive fields given their defaults, protocol and port settled, tags cleaned.
// Validation writes nothing, so a refused device leaves the inventory as it was.
#pragma once

#include "base/result.h"
#include "inventory/prepared_device_row.h"
#include "requests/device_save_request.h"

namespace halvion {

// Fails, in this order, with "Device hostname is required.", "Device management IP is
// required.", "Connection protocol must be ssh or telnet." and "Connection port must be
// greater than zero.". A blank id or credential id counts as none; an absent port is 23 for
// Telnet and 22 otherwise.
Result<PreparedDeviceRow> prepare_device_save_row(const InventoryDeviceSaveRequest& device);

}  // namespace halvion
