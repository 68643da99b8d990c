// The troubleshooting and provisioning context forms of a Work Session on an open
// connection: the type checks, the reads (a form never saved reads as the blank form) and
// the upserts that replace a whole form. The commands (context_commands.h) and the import
// build on these.
#pragma once

#include <string_view>

#include "base/result.h"
#include "records/work_session_context_records.h"
#include "store/sqlite_connection.h"

namespace halvion {

// The Work Session `id` (as given) exists and is of type "Troubleshooting" / "Provisioning",
// compared exactly with the stored text. Failures: "Work Session not found.",
// "Troubleshooting context requires a Troubleshooting Work Session." /
// "Provisioning context requires a Provisioning Work Session.", "Inventory database error: {e}".
Status ensure_troubleshooting_work_session(SqliteConnection& connection, std::string_view id);
Status ensure_provisioning_work_session(SqliteConnection& connection, std::string_view id);

// The form of the Work Session `id` (trimmed here), after the type check. A form never saved
// is the blank one: every text empty, the default status, an empty updatedAt. Writes nothing
// and never asks whether the Work Session may be edited.
Result<TroubleshootingContextRecord> load_troubleshooting_context(SqliteConnection& connection,
                                                                  std::string_view id);
Result<ProvisioningContextRecord> load_provisioning_context(SqliteConnection& connection,
                                                            std::string_view id);

// Writes `form` as the whole form of form.work_session_id (used as given): the texts trimmed,
// the status as given (already canonical), updatedAt ignored. A first write takes the column
// defaults for created_at and updated_at; a later one keeps created_at and stamps updated_at.
// Checks nothing: the callers have.
Status upsert_troubleshooting_context(SqliteConnection& connection,
                                      const TroubleshootingContextRecord& form);
Status upsert_provisioning_context(SqliteConnection& connection,
                                   const ProvisioningContextRecord& form);

}  // namespace halvion
