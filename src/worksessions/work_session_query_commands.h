// The read commands of Work Sessions: one by id, the list the page shows, and a search. Each
// opens its own connection to the inventory database.
#pragma once

#include <string>
#include <vector>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/work_session_records.h"
#include "requests/work_session_requests.h"

namespace halvion {

// The id as given, not trimmed.
Result<WorkSessionRecord> work_session_get(const std::string& work_session_id,
                                           const ApplicationHandle& app);

// At most 100, of every status and type.
Result<std::vector<WorkSessionRecord>> work_session_list(const ApplicationHandle& app);

Result<std::vector<WorkSessionRecord>> work_session_search(const WorkSessionListRequest& request,
                                                           const ApplicationHandle& app);

CommandRows work_session_query_command_rows();

}  // namespace halvion
