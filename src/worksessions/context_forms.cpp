/*
 * Reads and writes the two context forms, one row per Work Session in a table for each form. Both
 * loads follow one path: trim the id, check the Work Session's type, then query the row and fall
 * back to a blank form. The upserts trim the texts but check neither id, type nor status, so a
 * caller must run those checks first and pass a status already in its canonical spelling. Database
 * failures pass through one shared wording on the way out.
 */
#include "worksessions/context_forms.h"

#include <string>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/work_session_companion_rows.h"
#include "worksessions/context_statuses.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

Status ensure_work_session_type(SqliteConnection& connection, std::string_view id,
                                std::string_view wanted, std::string_view refusal) {
  RowResult<std::string> type = query_one_row_sql(
      connection, "SELECT session_type FROM work_sessions WHERE id = ?1", {id},
      [](const SqliteStatement& row) { return row.column_text(0); });
  // No row is an answer of its own and not a database failure, so it is told apart before the
  // general error check; otherwise an unknown id would be reported as a database error.
  if (type.is_no_row()) return make_error(kWorkSessionNotFound);
  if (!type.ok()) return inventory_db_error(std::move(type).take_error());
  // The comparison is exact, so a stored "troubleshooting" in lower case would be refused.
  if (*type != wanted) return make_error(std::string(refusal));
  return ok_status();
}

// The stored row, or `blank` when none was saved.
template <typename Form>
Result<Form> stored_or_blank(RowResult<Form> row, Form blank) {
  // Only a missing row turns into the blank form. A failed query must stay an error, or the page
  // would show an empty form and a save from it could overwrite the stored one.
  if (row.is_no_row()) return blank;
  return with_inventory_db_error(std::move(row).to_result());
}

std::string trimmed(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }

}  // namespace

Status ensure_troubleshooting_work_session(SqliteConnection& connection, std::string_view id) {
  return ensure_work_session_type(
      connection, id, "Troubleshooting",
      "Troubleshooting context requires a Troubleshooting Work Session.");
}

Status ensure_provisioning_work_session(SqliteConnection& connection, std::string_view id) {
  return ensure_work_session_type(connection, id, "Provisioning",
                                  "Provisioning context requires a Provisioning Work Session.");
}

Result<TroubleshootingContextRecord> load_troubleshooting_context(SqliteConnection& connection,
                                                                  std::string_view id) {
  const std::string_view work_session_id = trim_unicode_whitespace(id);
  // This has to come before the query: an unknown id or one of the other type also has no row
  // here, and would otherwise be answered with a blank form.
  RETURN_IF_ERROR(ensure_troubleshooting_work_session(connection, work_session_id));
  TroubleshootingContextRecord blank;
  blank.work_session_id = std::string(work_session_id);
  // The default is set by hand because a blank form has no row to take the column default from.
  // The update time stays empty, which marks a form that was not saved.
  blank.investigation_status = kDefaultInvestigationStatus;
  return stored_or_blank(query_troubleshooting_context_row(connection, work_session_id),
                         std::move(blank));
}

Result<ProvisioningContextRecord> load_provisioning_context(SqliteConnection& connection,
                                                            std::string_view id) {
  const std::string_view work_session_id = trim_unicode_whitespace(id);
  RETURN_IF_ERROR(ensure_provisioning_work_session(connection, work_session_id));
  ProvisioningContextRecord blank;
  blank.work_session_id = std::string(work_session_id);
  // "Planned" here plays the part that "Open" plays for the troubleshooting form.
  blank.provisioning_status = kDefaultProvisioningStatus;
  return stored_or_blank(query_provisioning_context_row(connection, work_session_id),
                         std::move(blank));
}

Status upsert_troubleshooting_context(SqliteConnection& connection,
                                      const TroubleshootingContextRecord& form) {
  const std::string ticket = trimmed(form.ticket);
  const std::string problem = trimmed(form.problem);
  const std::string impact = trimmed(form.impact);
  const std::string next_step = trimmed(form.next_step);
  // The insert leaves out both time columns, so a first write gets their defaults. On a conflict
  // the row is updated in place, with "excluded" standing for the values just offered, and
  // created_at survives because the update does not name it; replacing the row would reset it. The
  // conflict target relies on work_session_id being unique in the table.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "INSERT INTO troubleshooting_contexts "
      "(work_session_id, ticket, problem, impact, next_step, investigation_status) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
      "ON CONFLICT(work_session_id) DO UPDATE SET ticket = excluded.ticket, "
      "problem = excluded.problem, impact = excluded.impact, next_step = excluded.next_step, "
      "investigation_status = excluded.investigation_status, updated_at = CURRENT_TIMESTAMP",
      {form.work_session_id, ticket, problem, impact, next_step, form.investigation_status})));
  return ok_status();
}

Status upsert_provisioning_context(SqliteConnection& connection,
                                   const ProvisioningContextRecord& form) {
  const std::string customer = trimmed(form.customer);
  const std::string circuit_identifier = trimmed(form.circuit_identifier);
  const std::string order_reference = trimmed(form.order_reference);
  const std::string product = trimmed(form.product);
  const std::string bandwidth = trimmed(form.bandwidth);
  const std::string endpoints = trimmed(form.endpoints);
  const std::string next_step = trimmed(form.next_step);
  // A new field has to be added in four places that must agree: the column list, the placeholders,
  // the update list and the values. The values bind by position, ?1 being the id and ?9 the
  // status, and a field left out of the update list would be saved once and then keep its first
  // value.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "INSERT INTO provisioning_contexts "
      "(work_session_id, customer, circuit_identifier, order_reference, product, bandwidth, "
      "endpoints, next_step, provisioning_status) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
      "ON CONFLICT(work_session_id) DO UPDATE SET customer = excluded.customer, "
      "circuit_identifier = excluded.circuit_identifier, "
      "order_reference = excluded.order_reference, product = excluded.product, "
      "bandwidth = excluded.bandwidth, endpoints = excluded.endpoints, "
      "next_step = excluded.next_step, provisioning_status = excluded.provisioning_status, "
      "updated_at = CURRENT_TIMESTAMP",
      {form.work_session_id, customer, circuit_identifier, order_reference, product, bandwidth,
       endpoints, next_step, form.provisioning_status})));
  return ok_status();
}

}  // namespace halvion
