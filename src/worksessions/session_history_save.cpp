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
#include "worksessions/recording_holds.h"
#include "worksessions/session_history_writes.h"
#include "worksessions/work_session_guards.h"

namespace halvion {
namespace {

const std::string kUpsertSessionFieldsSql =
    std::string("INSERT INTO session_history_sessions (") + kSessionHistoryRecordingColumns +
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
    "ON CONFLICT(id) DO UPDATE SET work_session_id = excluded.work_session_id, "
    "device_id = excluded.device_id, hostname = excluded.hostname, "
    "management_ip = excluded.management_ip, vendor = excluded.vendor, role = excluded.role, "
    "location = excluded.location, started_at = excluded.started_at, "
    "ended_at = excluded.ended_at, status = excluded.status, updated_at = CURRENT_TIMESTAMP, ";
const std::string kUpsertSessionSql =
    kUpsertSessionFieldsSql + "raw_terminal_stream = excluded.raw_terminal_stream";
// A continuing save leaves the stored stream as it is: its new bytes go in a part of their own.
const std::string kContinueSessionSql =
    kUpsertSessionFieldsSql + "raw_terminal_stream = raw_terminal_stream";
// The first continuing save moves the stream of the recording's row into the first part, so
// that no later save rewrites it with the row (SQLite writes a row whole).
const std::string kContinueFromRowSql = kUpsertSessionFieldsSql + "raw_terminal_stream = ''";
constexpr char kRowStreamToPartSql[] =
    "INSERT INTO session_history_stream_parts (session_id, part_index, stream_bytes, data) "
    "SELECT id, 0, ?2, raw_terminal_stream FROM session_history_sessions WHERE id = ?1";

// The stored stream's length and the number of its last part (-1: none), from the last part
// when there is one, else from the recording's own stream.
constexpr char kStoredStreamSql[] =
    "SELECT coalesce((SELECT stream_bytes FROM session_history_stream_parts "
    "WHERE session_id = ?1 ORDER BY part_index DESC LIMIT 1), "
    "length(CAST(raw_terminal_stream AS BLOB))), "
    "coalesce((SELECT max(part_index) FROM session_history_stream_parts WHERE session_id = ?1), "
    "-1) FROM session_history_sessions WHERE id = ?1";
constexpr char kInsertStreamPartSql[] =
    "INSERT INTO session_history_stream_parts (session_id, part_index, stream_bytes, data) "
    "VALUES (?1, ?2, ?3, ?4)";
constexpr char kDeleteStreamPartsSql[] =
    "DELETE FROM session_history_stream_parts WHERE session_id = ?1";

constexpr char kDeleteCommandsSql[] = "DELETE FROM session_history_commands WHERE session_id = ?1";
constexpr char kDeleteCommandsPastSql[] =
    "DELETE FROM session_history_commands WHERE session_id = ?1 AND command_index >= ?2";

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

// The save stores what the page gave, trimmed, and the Work Session the command names.
SessionHistoryCommandChoices saved_command_choices(const SessionHistoryCommandRecord& command,
                                                   std::string_view) {
  return {trimmed_or_null(command.work_session_id),
          trim_unicode_whitespace(command.submitted_command),
          trim_unicode_whitespace(command.normalized_command),
          trim_unicode_whitespace(command.parser_version)};
}

struct StoredStream {
  std::int64_t bytes = 0;
  std::int64_t last_part = -1;
};

// The stored stream of recording `id`, which must be `bytes` long (no stored recording is not).
Result<StoredStream> stored_stream_continued(SqliteConnection& connection, std::string_view id,
                                             std::uint64_t bytes) {
  ASSIGN_OR_RETURN(std::optional<StoredStream> stored,
                   with_inventory_db_error(optional_row(query_one_row_sql(
                       connection, kStoredStreamSql, {id},
                       [](SqliteStatement& row) -> Result<StoredStream> {
                         ASSIGN_OR_RETURN(const std::int64_t length, row.column_int64(0));
                         ASSIGN_OR_RETURN(const std::int64_t last_part, row.column_int64(1));
                         return StoredStream{length, last_part};
                       }))));
  if (!stored || static_cast<std::uint64_t>(stored->bytes) != bytes) {
    return make_error(kSessionHistorySaveOutOfStep);
  }
  return *stored;
}

// The new bytes of a continuing save, as the stream's next part.
Status append_stream_part(SqliteConnection& connection, std::string_view id,
                          const StoredStream& stored, std::string_view piece) {
  if (piece.empty()) return ok_status();
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection, kInsertStreamPartSql,
      {id, stored.last_part + 1, stored.bytes + static_cast<std::int64_t>(piece.size()), piece})));
  return ok_status();
}

}  // namespace

Status session_history_save(const SessionHistoryRecord& session,
                            std::optional<std::uint64_t> stored_stream_bytes,
                            std::optional<std::uint64_t> commands_from,
                            const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  const std::string_view id = trim_unicode_whitespace(session.id);
  if (id.empty()) return make_error("Session history id is required.");
  const std::string_view hostname = trim_unicode_whitespace(session.hostname);
  if (hostname.empty()) return make_error("Session history hostname is required.");
  // A recording still under way is held before it is stored, so that a window starting
  // meanwhile never takes it for one left by a program that died (recording_holds.h). One
  // that no hold can be taken for is stored all the same: losing it would be worse.
  ASSIGN_OR_RETURN(const std::filesystem::path data_dir, app.paths().app_data_dir());
  const bool recording = trim_unicode_whitespace(session.status) == kRecordingUnderWayStatus;
  if (recording) {
    const RecordingHold hold = hold_recording(data_dir, id);
    if (hold.outcome == RecordingHold::Outcome::held_by_another) return make_error(hold.why);
    if (hold.outcome == RecordingHold::Outcome::unavailable) log_recording_hold_unavailable(hold.why);
  }

  // The write lock first: a transaction that begins as a read cannot wait for another
  // writer when it comes to write, and the Work Session checks hold until the commit.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::immediate)));
  RETURN_IF_ERROR(ensure_save_accepted(connection, session));

  const bool appends = stored_stream_bytes.has_value();
  if (!appends && commands_from) return make_error(kSessionHistorySaveOutOfStep);
  const std::int64_t first_number = static_cast<std::int64_t>(commands_from.value_or(0));
  const SqlParams values =
      session_history_recording_values(id, trimmed_or_null(session.work_session_id), session);
  if (appends) {
    ASSIGN_OR_RETURN(StoredStream stored,
                     stored_stream_continued(connection, id, *stored_stream_bytes));
    const bool row_holds_stream = stored.last_part < 0 && stored.bytes > 0;
    if (row_holds_stream) {
      RETURN_IF_ERROR(with_inventory_db_error(
          execute_sql(connection, kRowStreamToPartSql, {id, stored.bytes})));
      stored.last_part = 0;
    }
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
        connection, row_holds_stream ? kContinueFromRowSql : kContinueSessionSql, values)));
    RETURN_IF_ERROR(append_stream_part(connection, id, stored, session.raw_terminal_stream));
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
        connection, kDeleteCommandsPastSql,
        {id, first_number + static_cast<std::int64_t>(session.commands.size())})));
  } else {
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(connection, kUpsertSessionSql, values)));
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(connection, kDeleteStreamPartsSql, {id})));
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(connection, kDeleteCommandsSql, {id})));
  }
  RETURN_IF_ERROR(insert_session_history_commands(
      connection, id, session.commands, saved_command_choices,
      appends ? CommandOutputWrite::append : CommandOutputWrite::insert,
      static_cast<std::size_t>(first_number)));
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  if (!recording) release_recording(data_dir, id);
  return ok_status();
}

}  // namespace halvion
