// The Work Session's own cloud commands (asynchronous): the sync that binds it to a workspace
// of the back end (always a POST), the update that sends its current title, status and
// summary to the bound copy (PATCH), and the forwarding of one timeline event to it.
#pragma once

#include <optional>
#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "records/cloud_results.h"
#include "records/json/json_value.h"

namespace halvion {

inline constexpr char kPairBeforeSync[] = "Pair this Desktop before enabling Cloud sync.";
inline constexpr char kPairBeforeUpdate[] = "Pair this Desktop before updating Cloud sync.";
inline constexpr char kPairBeforeEvents[] = "Pair this Desktop before sending Cloud events.";

Task<Result<CloudWorkSessionSyncResult>> cloud_work_session_sync(
    std::string work_session_id, std::optional<std::string> workspace_id,
    std::optional<std::string> workspace_name, ApplicationHandle app);

Task<Result<CloudWorkSessionSyncResult>> cloud_work_session_update(std::string work_session_id,
                                                                   ApplicationHandle app);

// Posts `event_type` and `payload` (objects written with their keys in byte order) to the bound
// Work Session's events, every text of the payload passed through the redaction of the
// Operational Trace (see forwarded_event_redaction.h), for which it reads the Work Session's
// saved recordings; stores nothing.
Task<Result<CloudWorkSessionEventResult>> cloud_work_session_event(std::string work_session_id,
                                                                   std::string event_type,
                                                                   JsonValue payload,
                                                                   ApplicationHandle app);

CommandRows cloud_work_session_command_rows();

}  // namespace halvion
