// The lifecycle commands of Work Sessions: create, change the status, archive. Each opens its
// own connection to the inventory database and answers the Work Session as it now stands.
#pragma once

#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/work_session_records.h"
#include "requests/work_session_requests.h"

namespace halvion {

Result<WorkSessionRecord> work_session_create_command(const WorkSessionCreateRequest& request,
                                                      const ApplicationHandle& app);

// The id as given, not trimmed; the status in any accepted form ("open", "CANCELLED" ...).
Result<WorkSessionRecord> work_session_set_status(const std::string& work_session_id,
                                                  const std::string& status,
                                                  const ApplicationHandle& app);

// The same as setting the status "Archived".
Result<WorkSessionRecord> work_session_archive(const std::string& work_session_id,
                                               const ApplicationHandle& app);

CommandRows work_session_lifecycle_command_rows();

}  // namespace halvion
