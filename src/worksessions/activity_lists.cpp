#include "worksessions/activity_lists.h"

#include <string>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/session_history_rows.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

const std::string kCommandsOfWorkSessionSql =
    std::string("SELECT ") + kSessionHistoryCommandColumnsSql +
    " FROM session_history_commands WHERE session_id = ?1 AND (work_session_id = ?2 OR "
    "(?3 = 1 AND (work_session_id IS NULL OR work_session_id = '') AND NOT EXISTS ("
    "SELECT 1 FROM session_history_commands c2 WHERE c2.session_id = ?1 "
    "AND c2.work_session_id IS NOT NULL AND c2.work_session_id <> ''))) "
    "ORDER BY command_index ASC";

}  // namespace

Result<std::vector<OperationalTimelineEventRecord>> list_timeline_events(
    SqliteConnection& connection, std::optional<std::string_view> work_session_id,
    std::int64_t limit) {
  if (work_session_id) RETURN_IF_ERROR(work_session_ensure_exists(connection, *work_session_id));
  return with_inventory_db_error(collect_timeline_event_rows(connection, work_session_id, limit));
}

Result<std::vector<OperationalEvidenceRecord>> list_evidence(SqliteConnection& connection,
                                                             std::string_view work_session_id,
                                                             std::int64_t limit) {
  const std::string_view id = trim_unicode_whitespace(work_session_id);
  if (id.empty()) return std::vector<OperationalEvidenceRecord>();
  RETURN_IF_ERROR(work_session_ensure_exists(connection, id));
  return with_inventory_db_error(collect_evidence_rows(connection, id, limit));
}

Result<std::vector<SessionHistoryRecord>> session_history_list_for_work_session(
    SqliteConnection& connection, std::string_view work_session_id) {
  ASSIGN_OR_RETURN(std::vector<SessionHistoryRecord> sessions,
                   with_inventory_db_error(
                       collect_work_session_history_rows(connection, work_session_id)));
  RETURN_IF_ERROR(with_inventory_db_error(fill_session_history_commands(
      connection, kCommandsOfWorkSessionSql, sessions,
      [&](const SessionHistoryRecord& session) -> SqlParams {
        const int belongs = session.work_session_id == work_session_id ? 1 : 0;
        return {session.id, work_session_id, belongs};
      })));
  return sessions;
}

}  // namespace halvion
