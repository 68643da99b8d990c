/*
 * Answers the page's requests to list, read, delete and clear recorded terminal sessions, and
 * builds the command table that also names the save and the paged reads. Each handler opens its
 * own connection to the inventory database, so what one call leaves for the next is in the
 * database and the data directory. The two reads map session rows first and then fill in the
 * commands of those records through one shared helper. The two removals delete rows first and
 * release recordings under the data directory only once the delete has succeeded.
 */
#include "worksessions/session_history_commands.h"

#include <optional>
#include <utility>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/session_history_rows.h"
#include "store/sql_transaction.h"
#include "worksessions/list_limits.h"
#include "worksessions/recording_holds.h"
#include "worksessions/session_history_pages.h"
#include "worksessions/session_history_save.h"

namespace halvion {
namespace {

// A row of this query goes to map_session_history_row, so the selected columns and what that
// mapper reads have to change together.
const std::string kSessionByIdSql = std::string("SELECT ") + kSessionHistoryColumnsSql.c_str() +
                                    " FROM session_history_sessions WHERE id = ?1";

// Every command of each session, in capture order.
Status fill_commands_of_sessions(SqliteConnection& connection,
                                 std::vector<SessionHistoryRecord>& sessions) {
  // The lambda supplies the query's parameter for one session, its stored id. The records are
  // filled in place, so their ids must be set before this call.
  return with_inventory_db_error(fill_session_history_commands(
      connection, kSessionHistoryCommandsOfSessionSql.view(), sessions,
      [](const SessionHistoryRecord& session) -> SqlParams { return {session.id}; }));
}

}  // namespace

Result<std::vector<SessionHistoryRecord>> session_history_list(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(std::vector<SessionHistoryRecord> sessions,
                   with_inventory_db_error(
                       collect_recent_session_history_rows(connection, kPageListLimit)));
  RETURN_IF_ERROR(fill_commands_of_sessions(connection, sessions));
  return sessions;
}

Result<SessionHistoryRecord> session_history_get(const std::string& session_history_id,
                                                 const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The recording and its commands from one snapshot: a save landing between the two reads
  // would pair a stream with commands it does not hold.
  ASSIGN_OR_RETURN(SqlTransaction snapshot,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::deferred)));
  // optional_row turns "no row" into an empty optional, so an unknown id gets its own message
  // below while a real database failure keeps the database error.
  ASSIGN_OR_RETURN(std::optional<SessionHistoryRecord> session,
                   with_inventory_db_error(optional_row(query_one_row_sql(
                       connection, kSessionByIdSql, {trim_unicode_whitespace(session_history_id)},
                       map_session_history_row))));
  if (!session) return make_error("Session History not found.");
  // The shared helper takes a vector, so the one record is moved into a vector of one and moved
  // out again at the end.
  std::vector<SessionHistoryRecord> found;
  found.push_back(std::move(*session));
  RETURN_IF_ERROR(fill_commands_of_sessions(connection, found));
  // Nothing was written: the commit ends the read transaction that held the snapshot.
  RETURN_IF_ERROR(with_inventory_db_error(snapshot.commit()));
  return std::move(found.front());
}

Status session_history_delete(const std::string& session_history_id, const ApplicationHandle& app) {
  // A view into session_history_id, used for both the delete and the release, so both see the same
  // trimmed id.
  const std::string_view id = trim_unicode_whitespace(session_history_id);
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The number of deleted rows tells an unknown id from a removed one without a SELECT beforehand.
  ASSIGN_OR_RETURN(const std::int64_t deleted,
                   with_inventory_db_error(execute_sql(
                       connection, "DELETE FROM session_history_sessions WHERE id = ?1", {id})));
  if (deleted == 0) return make_error("Session History not found.");
  // Runs only after the row is gone. A data directory that cannot be determined skips the release
  // and does not turn a finished delete into an error.
  if (auto data_dir = app.paths().app_data_dir(); data_dir.ok()) release_recording(*data_dir, id);
  return ok_status();
}

Result<std::uint64_t> session_history_clear(const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  ASSIGN_OR_RETURN(const std::int64_t deleted,
                   with_inventory_db_error(
                       execute_sql(connection, "DELETE FROM session_history_sessions", {})));
  // As in session_history_delete, the rows are already gone, so a missing data directory does not
  // fail the call.
  if (auto data_dir = app.paths().app_data_dir(); data_dir.ok()) release_all_recordings(*data_dir);
  // A row count is zero or more, so the cast loses nothing; an empty table answers 0, not an
  // error.
  return static_cast<std::uint64_t>(deleted);
}

// The quoted argument names are the JSON keys the page sends, listed in the order of the handler's
// parameters, with app_param standing for the ApplicationHandle. Renaming a key or reordering a
// handler's parameters has to be done on both sides.
CommandRows session_history_command_rows() {
  CommandRows rows;
  rows.push_back(sync_command("session_history_save", session_history_save,
                              arg<SessionHistoryRecord>("session"),
                              arg<std::optional<std::uint64_t>>("storedStreamBytes"),
                              arg<std::optional<std::uint64_t>>("commandsFrom"), app_param));
  rows.push_back(sync_command("session_history_list", session_history_list, app_param));
  rows.push_back(sync_command("session_history_get", session_history_get,
                              arg<std::string>("sessionHistoryId"), app_param));
  rows.push_back(sync_command("session_history_delete", session_history_delete,
                              arg<std::string>("sessionHistoryId"), app_param));
  rows.push_back(sync_command("session_history_clear", session_history_clear, app_param));
  add_session_history_page_command_rows(rows);
  return rows;
}

}  // namespace halvion
