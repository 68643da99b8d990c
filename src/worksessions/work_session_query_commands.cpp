/*
 * Opens the inventory database for a read command and passes the connection to the loader of a
 * single Work Session or to the list query, returning the result or error as it comes. Listing is
 * a search with an empty request, so both share one path and a plain list has no filters and the
 * default limit of 100.
 */
#include "worksessions/work_session_query_commands.h"

#include "store/inventory_database.h"
#include "worksessions/work_session_list_query.h"
#include "worksessions/work_session_store.h"

namespace halvion {

Result<WorkSessionRecord> work_session_get(const std::string& work_session_id,
                                           const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return work_session_load(connection, work_session_id);
}

Result<std::vector<WorkSessionRecord>> work_session_list(const ApplicationHandle& app) {
  return work_session_search(WorkSessionListRequest{}, app);
}

Result<std::vector<WorkSessionRecord>> work_session_search(const WorkSessionListRequest& request,
                                                           const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return work_session_query_list(connection, request);
}

CommandRows work_session_query_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("work_session_get", work_session_get,
                              arg<std::string>("workSessionId"), app_param));
  // The list command takes no arguments from its caller; a filter or another limit can be given
  // only through the search command.
  rows.push_back(sync_command("work_session_list", work_session_list, app_param));
  rows.push_back(sync_command("work_session_search", work_session_search,
                              arg<WorkSessionListRequest>("request"), app_param));
  return rows;
}

}  // namespace halvion
