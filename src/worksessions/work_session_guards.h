// The two guards that commands writing into a Work Session run before any write of their
// own, answering the guard's text unchanged:
// - work_session_ensure_writable, for edits of the Work Session's own data (device links,
//   context forms): only Active and Paused Work Sessions may change.
// - work_session_ensure_accepts_activity, for activity records (timeline events, evidence,
//   recorded terminal sessions and their commands): a Completed or Archived Work Session
//   still takes activity that happened at or before its end, since recordings and evidence
//   may arrive a little after the engineer pressed Finish.
// Neither writes anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

struct WorkSessionLifecycle {
  std::string status;
  std::optional<std::string> ended_at;
  std::optional<std::string> archived_at;
};

// status, ended_at, archived_at of the row; "Work Session not found." when there is none.
Result<WorkSessionLifecycle> work_session_load_lifecycle(SqliteConnection& connection,
                                                         std::string_view id);

// Active and Paused pass; "Completed Work Sessions are read-only.", "Archived Work Sessions
// are read-only.", or "Unsupported Work Session status." for a status this system never
// writes.
Status work_session_ensure_writable(SqliteConnection& connection, std::string_view id);

// Active and Paused accept everything. Completed accepts an activity timed at or before its
// `ended_at`; Archived one at or before its `archived_at`, or `ended_at` when it was never
// given an archive time. Otherwise "{Status} Work Sessions cannot receive new {what}.": no
// time, no end, or a time (or end) that reads as neither time form, is refused, since it
// cannot be shown to lie before the end. `what` names the activity ("timeline events").
Status work_session_ensure_accepts_activity(SqliteConnection& connection, std::string_view id,
                                            const std::optional<std::string>& activity_time,
                                            std::string_view what);

// The same rule on a lifecycle already read, for a caller that judges many activities of one
// Work Session (a recording's commands) and reads its lifecycle once.
Status work_session_lifecycle_accepts_activity(const WorkSessionLifecycle& lifecycle,
                                               const std::optional<std::string>& activity_time,
                                               std::string_view what);

}  // namespace halvion
