// The import of a Work Session export file: a new Work Session on this installation with
// every row of the package under a new id, written in one transaction, all or nothing.
// Nothing of the package replaces or merges with what is here; importing it twice gives two
// Work Sessions. The cloud binding stays behind: the imported Work Session starts local.
#pragma once

#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/work_session_results.h"
#include "store/sqlite_connection.h"

namespace halvion {

// Refusals before anything is written, in this order: "Invalid Work Session export JSON: "
// with the reader's message, "Unsupported Work Session export schema version.", the type's
// and the status's "Unsupported ..." texts, "Imported Work Session reference is required.",
// "Imported Work Session active duration must be between 0 and {kMaxCountedActiveSeconds}
// seconds.". Then, under the write lock, the Active lookup (an Active package is stored Paused
// while another Work Session is Active), the new id from the reference, the clock; every row;
// the new Work Session as loaded, then the commit, so that an answer that cannot be read
// leaves nothing imported. The answer is that Work Session with the counts.
Result<WorkSessionImportResult> work_session_import(const std::string& package_json,
                                                    const ApplicationHandle& app);

// The same on an open connection that is in no transaction.
Result<WorkSessionImportResult> work_session_import_package(SqliteConnection& connection,
                                                            std::string_view package_json);

CommandRows work_session_import_command_rows();

}  // namespace halvion
