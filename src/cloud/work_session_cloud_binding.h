// How a local Work Session is described to the cloud back end and bound to one of its
// workspaces: the workspace a sync names (with the lock a published trace puts on it), the
// title and status word the back end shows, the bodies of the sync and the update, the id the
// sync's reply gives, and the path segment that id becomes. No I/O here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/cloud_records.h"
#include "records/json/json_value.h"
#include "records/work_session_records.h"

namespace halvion {

inline constexpr char kSelectWorkspaceFirst[] = "Select a Workspace before enabling Cloud sync.";
inline constexpr char kWorkspaceLockedByTrace[] =
    "Workspace cannot be changed after this Work Session has published an Operational Trace.";

struct CloudWorkspaceBinding {
  std::string id;
  std::string name;

  bool operator==(const CloudWorkspaceBinding&) const = default;
};

// The workspace a sync (or a trace publication, with nothing requested) binds the Work
// Session to. A requested id or name that is blank after trimming counts as not given.
// While a trace is published (`lastCloudTraceId` set) only the bound workspace passes: the
// stored one, else the installation's default.
Result<CloudWorkspaceBinding> work_session_resolve_cloud_binding(
    const WorkSessionRecord& record, const CloudInstallationRecord& installation,
    const std::optional<std::string>& requested_id,
    const std::optional<std::string>& requested_name);

// The reference, and " - " with the customer when the customer is not blank; both as stored.
std::string work_session_cloud_title(const WorkSessionRecord& record);

// "paused", "completed" (Completed and Archived) or "active" (any other text), by exact
// comparison of the stored status.
std::string_view cloud_work_session_status_name(std::string_view status);

// The back end's id for the Work Session: `work_session.id` when the reply's `work_session`
// has an `id` (then it must be a text), else the top-level `id` text; untrimmed.
std::optional<std::string> cloud_work_session_reply_id(const JsonValue& reply);

// Whether the reply's top-level `idempotent` is the JSON value true.
bool cloud_work_session_reply_idempotent(const JsonValue& reply);

// The POST body of a sync: the trimmed objective as `summary` (null when blank).
JsonValue work_session_sync_body(const WorkSessionRecord& record, std::string_view workspace_id);

// The PATCH body of an update: the objective exactly as stored as `summary`.
JsonValue work_session_update_body(const WorkSessionRecord& record);

// "/api/v1/work-sessions/" and the back end's id as one percent-encoded segment (letters,
// digits, "-", "_", "." and "~" kept).
std::string cloud_work_session_path(std::string_view backend_id);

// `text` percent-encoded byte by byte, the unreserved characters kept.
std::string percent_encode_path_segment(std::string_view text);

}  // namespace halvion
