// The devices linked to a Work Session: one row of work_session_links per Work Session,
// device and terminal session, never deleted here. Unlinking stamps unlinked_at, so the table
// keeps the history of joins and leaves; the open links are the Work Session's devices now.
#pragma once

#include <optional>
#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/work_session_records.h"

namespace halvion {

// Links the inventory device `device_id` to the Work Session through the terminal session
// (trimmed; none gives the empty text) and answers the Work Session afterwards. Closes the
// device's other open links in this Work Session first, so that exactly one stays open.
// Failures, in check order: the writability guard's, "Device not found.", "Inventory
// database error: {e}". The two ids are used exactly as given.
Result<WorkSessionRecord> work_session_link_device(
    const std::string& work_session_id, const std::string& device_id,
    const std::optional<std::string>& terminal_session_id, const ApplicationHandle& app);

// Closes the open link of exactly this Work Session, device and terminal session (not
// trimmed: a padded id that linked under its trimmed form does not match) and answers the
// Work Session; "Work Session link not found." when there is no such open link.
Result<WorkSessionRecord> work_session_unlink_device(
    const std::string& work_session_id, const std::string& device_id,
    const std::optional<std::string>& terminal_session_id, const ApplicationHandle& app);

CommandRows device_link_command_rows();

}  // namespace halvion
