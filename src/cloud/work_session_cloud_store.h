// The sync columns of a Work Session row: the store of a sync's or an update's outcome, the
// clearing of the last published trace, and the two together as one transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/work_session_records.h"
#include "store/sqlite_connection.h"

namespace halvion {

// What a successful sync or update stores. A field left empty keeps the column's value.
struct CloudSyncOutcome {
  std::optional<std::string> backend_id;
  bool sync_enabled = true;
  std::string sync_status;
  std::optional<std::string> workspace_id;
  std::optional<std::string> workspace_name;
};

// One UPDATE of the row (the count of changed rows not looked at), then the row reloaded:
// "Work Session not found." when it is gone.
Result<WorkSessionRecord> work_session_update_cloud_sync(SqliteConnection& connection,
                                                         std::string_view id,
                                                         const CloudSyncOutcome& outcome);

// The five columns of the last published trace set to NULL.
Status work_session_clear_cloud_trace(SqliteConnection& connection, std::string_view id);

// A sync naming another back-end Work Session (or binding one for the first time) forgets
// the trace and stores the new binding. Both statements run in one transaction, so a failed
// store never leaves the workspace unlocked while the old binding stays.
Result<WorkSessionRecord> work_session_rebind_cloud_sync(SqliteConnection& connection,
                                                         std::string_view id,
                                                         const CloudSyncOutcome& outcome);

}  // namespace halvion
