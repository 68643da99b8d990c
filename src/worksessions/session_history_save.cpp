#include "worksessions/session_history_save.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "worksessions/activity_texts.h"
#include "worksessions/command_output_summary.h"
#include "worksessions/work_session_guards.h"

namespace halvion {
namespace {

constexpr char kUpsertSessionSql[] =
    "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
    "management_ip, vendor, role, location, started_at, ended_at, status, raw_terminal_stream) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
    "ON CONFLICT(id) DO UPDATE SET work_session_id = excluded.work_session_id, "
    "device_id = excluded.device_id, hostname = excluded.hostname, "
    "management_ip = excluded.management_ip, vendor = excluded.vendor, role = excluded.role, "
    "location = excluded.location, started_at = excluded.started_at, "
    "ended_at = excluded.ended_at, status = excluded.status, "
    "raw_terminal_stream = excluded.raw_terminal_stream, updated_at = CURRENT_TIMESTAMP";

constexpr char kDeleteCommandsSql[] = "DELETE FROM session_history_commands WHERE session_id = ?1";

constexpr char kInsertCommandSql[] =
    "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
    "command, raw_input, submitted_command, normalized_command, normalization_confidence, "
    "parser_version, raw_terminal_output, timestamp, ended_at, output, output_bytes, "
    "output_truncated, output_lines, has_output, has_error, has_warning) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19)";

// The Work Session rules, all before anything is written: the first refusal ends the save.
// A recording's commands mostly name one Work Session, so each one's lifecycle is read once.
class SaveGuard {
 public:
  explicit SaveGuard(SqliteConnection& connection) : connection_(connection) {}

  Status accepts(std::string_view work_session_id, std::string_view time, std::string_view what) {
    auto known = lifecycles_.find(work_session_id);
    if (known == lifecycles_.end()) {
      ASSIGN_OR_RETURN(WorkSessionLifecycle lifecycle,
                       work_session_load_lifecycle(connection_, work_session_id));
      known = lifecycles_.emplace(std::string(work_session_id), std::move(lifecycle)).first;
    }
    return work_session_lifecycle_accepts_activity(known->second, std::string(time), what);
  }

 private:
  SqliteConnection& connection_;
  std::map<std::string, WorkSessionLifecycle, std::less<>> lifecycles_;
};

Status ensure_save_accepted(SqliteConnection& connection, const SessionHistoryRecord& session) {
  SaveGuard guard(connection);
  if (const auto work_session_id = trimmed_if_present(session.work_session_id)) {
    RETURN_IF_ERROR(guard.accepts(*work_session_id, trim_unicode_whitespace(session.started_at),
                                  "session history"));
  }
  for (const SessionHistoryCommandRecord& command : session.commands) {
    if (const auto work_session_id = trimmed_if_present(command.work_session_id)) {
      RETURN_IF_ERROR(guard.accepts(*work_session_id, trim_unicode_whitespace(command.timestamp),
                                    "commands"));
    }
  }
  return ok_status();
}

SqlParam optional_param(const std::optional<std::string>& text) {
  return text ? SqlParam(*text) : SqlParam(nullptr);
}

Status insert_commands(SqliteConnection& connection, std::string_view session_id,
                       const std::vector<SessionHistoryCommandRecord>& commands) {
  ASSIGN_OR_RETURN(SqliteStatement insert,
                   with_inventory_db_error(connection.prepare(kInsertCommandSql)));
  for (std::size_t index = 0; index < commands.size(); ++index) {
    const SessionHistoryCommandRecord& command = commands[index];
    const std::string_view text = trim_unicode_whitespace(command.command);
    if (text.empty()) continue;
    const SessionCommandOutputSummary summary = effective_output_summary(command);
    const SqlParam confidence = command.normalization_confidence
                                    ? SqlParam(*command.normalization_confidence)
                                    : SqlParam(nullptr);
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(
        insert,
        {session_id, static_cast<std::int64_t>(index), trimmed_or_null(command.work_session_id),
         text, command.raw_input, trim_unicode_whitespace(command.submitted_command),
         trim_unicode_whitespace(command.normalized_command), confidence,
         trim_unicode_whitespace(command.parser_version), command.raw_terminal_output,
         trim_unicode_whitespace(command.timestamp), optional_param(command.ended_at),
         command.output, summary.output_bytes, summary.truncated ? 1 : 0, summary.output_lines,
         summary.has_output ? 1 : 0, summary.has_error ? 1 : 0, summary.has_warning ? 1 : 0})));
  }
  return ok_status();
}

}  // namespace

Status session_history_save(const SessionHistoryRecord& session, const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  const std::string_view id = trim_unicode_whitespace(session.id);
  if (id.empty()) return make_error("Session history id is required.");
  const std::string_view hostname = trim_unicode_whitespace(session.hostname);
  if (hostname.empty()) return make_error("Session history hostname is required.");
  RETURN_IF_ERROR(ensure_save_accepted(connection, session));

  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::deferred)));
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection, kUpsertSessionSql,
      {id, trimmed_or_null(session.work_session_id), trim_unicode_whitespace(session.device_id),
       hostname, trim_unicode_whitespace(session.management_ip),
       trim_unicode_whitespace(session.vendor), trim_unicode_whitespace(session.role),
       trim_unicode_whitespace(session.location), trim_unicode_whitespace(session.started_at),
       optional_param(session.ended_at), trim_unicode_whitespace(session.status),
       session.raw_terminal_stream})));
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(connection, kDeleteCommandsSql, {id})));
  RETURN_IF_ERROR(insert_commands(connection, id, session.commands));
  return with_inventory_db_error(transaction.commit());
}

}  // namespace halvion
