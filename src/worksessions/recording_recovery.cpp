#include "worksessions/recording_recovery.h"

#include <string>
#include <vector>

#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "worksessions/recording_holds.h"

namespace halvion {
namespace {

constexpr char kActiveRecordingsSql[] =
    "SELECT id FROM session_history_sessions WHERE status = ?1";

// The last save wrote updated_at; the page's own ends are ISO times with milliseconds and "Z".
constexpr char kEndRecordingSql[] =
    "UPDATE session_history_sessions SET status = 'ended', "
    "ended_at = COALESCE(ended_at, strftime('%Y-%m-%dT%H:%M:%fZ', updated_at)) "
    "WHERE id = ?1 AND status = ?2";

}  // namespace

Result<std::uint64_t> end_recordings_left_active(const AppPathResolver& paths) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(paths));
  ASSIGN_OR_RETURN(const std::filesystem::path data_dir, paths.app_data_dir());
  // The write lock first: a program that starts recording stores its recording only after it
  // holds it, so every recording read here as active and found free is an orphan.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(SqlTransaction::begin(connection, TransactionMode::immediate)));
  ASSIGN_OR_RETURN(SqliteStatement active,
                   with_inventory_db_error(connection.prepare(kActiveRecordingsSql)));
  ASSIGN_OR_RETURN(const std::vector<std::string> ids,
                   with_inventory_db_error(collect_rows(
                       active, {kRecordingUnderWayStatus},
                       [](SqliteStatement& row) { return row.column_text(0); })));
  std::vector<std::string> ended;
  for (const std::string& id : ids) {
    if (recording_is_held(data_dir, id)) continue;
    RETURN_IF_ERROR(with_inventory_db_error(execute_sql(connection, kEndRecordingSql,
                                                                {id, kRecordingUnderWayStatus})));
    ended.push_back(id);
  }
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  // Only a file nobody holds goes: a program may have started recording one of them again
  // since the commit.
  for (const std::string& id : ended) remove_free_recording_file(data_dir, id);
  return ended.size();
}

}  // namespace halvion
