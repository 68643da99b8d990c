// Removing an Archived Work Session for good: its timeline, evidence, context forms, device
// links and the row go; its recorded terminal sessions and their commands stay in the session
// history, no longer naming it. Nothing is sent to the cloud.
#pragma once

#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"

namespace halvion {

inline constexpr char kOnlyArchivedDeletable[] = "Only archived Work Sessions can be deleted.";

// The id trimmed. "Work Session not found.", "Only archived Work Sessions can be deleted." or
// "Inventory database error: {e}"; on any failure nothing is changed.
Status work_session_delete_archived(const std::string& work_session_id,
                                    const ApplicationHandle& app);

CommandRows work_session_deletion_command_rows();

}  // namespace halvion
