#include "worksessions/work_session_export_package.h"

#include <optional>
#include <utility>

#include "store/db_error.h"
#include "store/row_query.h"
#include "store/settings.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/activity_lists.h"
#include "worksessions/list_limits.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

// The stored form, or none: unlike the context commands, the package invents no blank form.
template <typename Form>
Result<std::optional<Form>> stored_form(RowResult<Form> row) {
  return with_inventory_db_error(optional_row(std::move(row)));
}

}  // namespace

Result<WorkSessionExportPackage> work_session_build_export_package_head(
    SqliteConnection& connection, std::string_view id) {
  WorkSessionExportPackage package;
  package.schema_version = kWorkSessionExportSchemaVersion;
  ASSIGN_OR_RETURN(package.work_session, work_session_load(connection, id));
  ASSIGN_OR_RETURN(package.exported_at, database_now_timestamp(connection));
  ASSIGN_OR_RETURN(package.troubleshooting_context,
                   stored_form(query_troubleshooting_context_row(connection, id)));
  ASSIGN_OR_RETURN(package.provisioning_context,
                   stored_form(query_provisioning_context_row(connection, id)));
  ASSIGN_OR_RETURN(package.timeline_events, list_timeline_events(connection, id, kEveryRow));
  // The Work Session exists, so its evidence is read by the id as given: list_evidence would
  // trim it and could name another Work Session.
  ASSIGN_OR_RETURN(package.evidence,
                   with_inventory_db_error(collect_evidence_rows(connection, id, kEveryRow)));
  return package;
}

Result<WorkSessionExportPackage> work_session_build_export_package(SqliteConnection& connection,
                                                                   std::string_view id) {
  ASSIGN_OR_RETURN(WorkSessionExportPackage package,
                   work_session_build_export_package_head(connection, id));
  ASSIGN_OR_RETURN(package.session_history,
                   session_history_list_for_work_session(connection, id, RawTerminalText::included));
  return package;
}

}  // namespace halvion
