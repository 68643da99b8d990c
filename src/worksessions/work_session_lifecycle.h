// Creating Work Sessions and moving them through Active, Paused, Completed and Archived, with
// the active-time accounting: every change that ends an active span adds it, in whole
// seconds, to the stored duration in the same statement that clears the span's start.
//
// At most one Work Session is Active. Creation and a change to Active check for another
// Active one and write inside one immediate transaction, so two commands racing on two
// connections cannot both pass the check.
#pragma once

#include <string_view>

#include "base/result.h"
#include "records/work_session_records.h"
#include "requests/work_session_requests.h"
#include "store/sqlite_connection.h"

namespace halvion {

// Checks, in order: the type ("Unsupported Work Session type."), a creation type
// ("Unsupported Work Session type for creation."), a reference ("Work Session reference is
// required."), no other Active one ("A Work Session is already active: {reference}. ...
// before creating another."); then a free id, the row (texts trimmed, Active, its span
// started now) and the new record.
Result<WorkSessionRecord> work_session_create(SqliteConnection& connection,
                                              const WorkSessionCreateRequest& request);

// The status text is judged before the Work Session is looked up. An Archived Work Session
// refuses every change, a Completed one all but Archived; a change to Active is refused while
// another Work Session is Active. A status this system never writes counts as Paused.
Result<WorkSessionRecord> work_session_apply_status(SqliteConnection& connection,
                                                    std::string_view id,
                                                    std::string_view requested_status);

}  // namespace halvion
