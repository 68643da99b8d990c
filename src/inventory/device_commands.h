// The device inventory commands of the page: list, save (insert or update), delete, clear,
// and setting a device's favorite flag, recent flag and credential. Each opens its own
// connection to the inventory database and drops it when it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/device_records.h"
#include "requests/device_save_request.h"

namespace halvion {

Result<std::vector<InventoryDeviceRecord>> inventory_list_devices(const ApplicationHandle& app);

// Matched by id, then by host name; answers the stored device as read back after the write.
Result<InventoryDeviceRecord> inventory_save_device(const InventoryDeviceSaveRequest& device,
                                                    const ApplicationHandle& app);

// The id is used as given (not trimmed); no such device: "Device not found.".
Status inventory_delete_device(const std::string& device_id, const ApplicationHandle& app);

// Deletes every device (credentials and their secrets stay), marks the inventory seeded and
// answers how many devices there were.
Result<std::uint64_t> inventory_clear_devices(const ApplicationHandle& app);

Status inventory_set_device_favorite(const std::string& device_id, bool favorite,
                                     const ApplicationHandle& app);

// Recent only ever becomes true: the page calls this after each successful connection.
Status inventory_mark_device_recent(const std::string& device_id, const ApplicationHandle& app);

// A blank or absent credential id clears the device's credential; any other must exist
// ("Credential not found.", nothing written): unlike a save, no placeholder is made.
Status inventory_set_device_credential(const std::string& device_id,
                                       const std::optional<std::string>& credential_id,
                                       const ApplicationHandle& app);

CommandRows device_command_rows();

}  // namespace halvion
