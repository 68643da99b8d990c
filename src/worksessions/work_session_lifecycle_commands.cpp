/*
 * Adapts the lifecycle functions to the program's command table. The create and set-status
 * handlers open a connection to the inventory database under the app's paths, pass it on and
 * return the result or error unchanged. Archiving goes through the set-status handler, and the row
 * list binds the handlers to their command names and argument keys.
 */
#include "worksessions/work_session_lifecycle_commands.h"

#include "store/inventory_database.h"
#include "worksessions/work_session_lifecycle.h"
#include "worksessions/work_session_vocabulary.h"

namespace halvion {

Result<WorkSessionRecord> work_session_create_command(const WorkSessionCreateRequest& request,
                                                      const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return work_session_create(connection, request);
}

Result<WorkSessionRecord> work_session_set_status(const std::string& work_session_id,
                                                  const std::string& status,
                                                  const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return work_session_apply_status(connection, work_session_id, status);
}

Result<WorkSessionRecord> work_session_archive(const std::string& work_session_id,
                                               const ApplicationHandle& app) {
  // One path for both commands means the same refusals: a Completed Work Session can still be
  // archived, an Archived one cannot.
  return work_session_set_status(work_session_id, kStatusArchived, app);
}

CommandRows work_session_lifecycle_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("work_session_create", work_session_create_command,
                              arg<WorkSessionCreateRequest>("request"), app_param));
  // The id comes before the status, as in the handler; both are strings, so their types would not
  // reveal a swap.
  rows.push_back(sync_command("work_session_set_status", work_session_set_status,
                              arg<std::string>("workSessionId"), arg<std::string>("status"),
                              app_param));
  rows.push_back(sync_command("work_session_archive", work_session_archive,
                              arg<std::string>("workSessionId"), app_param));
  return rows;
}

}  // namespace halvion
