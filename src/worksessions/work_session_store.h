// The Work Session row as the rest of the system reads it: the loader (row, live active
// duration and open device links), the existence check, the newest-Active lookup and the id
// generator. Each works on the calling command's connection; ids are used as given, not
// trimmed. Database failures read "Inventory database error: {e}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/work_session_records.h"
#include "store/sql_transaction.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kWorkSessionNotFound[] = "Work Session not found.";
inline constexpr char kWorkSessionIdsExhausted[] = "Could not generate a unique Work Session id.";

// The record with linkedDevices (open links, oldest first); "Work Session not found." when no
// row has the id.
Result<WorkSessionRecord> work_session_load(SqliteConnection& connection, std::string_view id);

// work_session_load inside `transaction`, then the commit: a change whose answer cannot be
// read is undone rather than kept behind a failure.
Result<WorkSessionRecord> work_session_load_then_commit(SqliteConnection& connection,
                                                        SqlTransaction& transaction,
                                                        std::string_view id);

// "Work Session not found." when no row has the id.
Status work_session_ensure_exists(SqliteConnection& connection, std::string_view id);

// The newest Active Work Session (latest start, then latest creation), or none.
Result<std::optional<std::string>> work_session_find_active_id(SqliteConnection& connection);

// "ws-" and the slug of `reference` (which the caller trims), with "-2" ... "-1000" added
// when taken; "Could not generate a unique Work Session id." when all are. The check is not
// a reservation: a caller that must not race runs it inside its write transaction.
Result<std::string> work_session_generate_id(SqliteConnection& connection,
                                             std::string_view reference);

}  // namespace halvion
