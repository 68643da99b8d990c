/*
 * Records, lists and deletes the evidence of Work Sessions. Recording trims the request, refuses
 * missing texts, makes an id, asks the activity guard and only then inserts; it answers the row
 * read back under that id, so the page gets what the database holds. Listing hands its work to the
 * shared activity list, and deleting goes by the evidence id alone.
 */
#include "worksessions/evidence_commands.h"

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/activity_inserts.h"
#include "worksessions/activity_lists.h"
#include "worksessions/activity_texts.h"
#include "worksessions/list_limits.h"
#include "worksessions/row_id.h"
#include "worksessions/work_session_guards.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

constexpr char kEvidenceNotFound[] = "Evidence not found.";

}  // namespace

Result<OperationalEvidenceRecord> operational_evidence_record(
    const OperationalEvidenceRequest& evidence, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // Both views point into `evidence`, so they hold as long as the request does.
  const std::string_view work_session_id = trim_unicode_whitespace(evidence.work_session_id);
  const std::string_view excerpt = trim_unicode_whitespace(evidence.output_excerpt);
  // These two checks need no database row, so a blank excerpt is reported even when the Work
  // Session does not exist.
  if (work_session_id.empty()) return make_error("Evidence Work Session is required.");
  if (excerpt.empty()) return make_error("Evidence output excerpt is required.");
  ASSIGN_OR_RETURN(const std::string id, generate_row_id(connection, kEvidenceIds));
  // The guard and the insert get this same value, so the time that was judged is the time that is
  // bound. Without one, the insert binds NULL.
  const std::optional<std::string> captured_at = given_activity_time(evidence.captured_at);
  RETURN_IF_ERROR(
      work_session_ensure_accepts_activity(connection, work_session_id, captured_at, "evidence"));
  // The optional fields pass through trimmed_or_null, so a blank note is stored as NULL. The
  // excerpt is cut after trimming, so blanks around it do not use up the limit.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection, kInsertEvidenceSql,
      {id, work_session_id, trimmed_or_null(evidence.device_id),
       trimmed_or_null(evidence.hostname), trimmed_or_null(evidence.management_ip),
       trimmed_or_null(evidence.terminal_session_id),
       trimmed_or_null(evidence.session_history_id), trimmed_or_null(evidence.command),
       cut_to_characters(excerpt, kEvidenceExcerptLimit), trimmed_or_null(evidence.note),
       captured_at ? SqlParam(*captured_at) : SqlParam(nullptr)})));
  RowResult<OperationalEvidenceRecord> stored = query_evidence_row(connection, id);
  if (stored.is_no_row()) return make_error(kEvidenceNotFound);
  return with_inventory_db_error(std::move(stored).to_result());
}

Result<std::vector<OperationalEvidenceRecord>> operational_evidence_list(
    const std::string& work_session_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The id is handed on untrimmed: padding, a blank id and an unknown Work Session are dealt with
  // in list_evidence.
  return list_evidence(connection, work_session_id, kPageListLimit);
}

Status operational_evidence_delete(const std::string& evidence_id, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  const std::string_view id = trim_unicode_whitespace(evidence_id);
  if (id.empty()) return make_error("Evidence id is required.");
  ASSIGN_OR_RETURN(const std::int64_t deleted,
                   with_inventory_db_error(execute_sql(
                       connection, "DELETE FROM operational_evidence WHERE id = ?1", {id})));
  // Deleting the same id twice therefore succeeds once and then answers that it was not found.
  if (deleted == 0) return make_error(kEvidenceNotFound);
  return ok_status();
}

CommandRows evidence_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("operational_evidence_record", operational_evidence_record,
                              arg<OperationalEvidenceRequest>("evidence"), app_param));
  rows.push_back(sync_command("operational_evidence_list", operational_evidence_list,
                              arg<std::string>("workSessionId"), app_param));
  rows.push_back(sync_command("operational_evidence_delete", operational_evidence_delete,
                              arg<std::string>("evidenceId"), app_param));
  return rows;
}

}  // namespace halvion
