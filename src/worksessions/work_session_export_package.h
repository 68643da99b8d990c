// The export package of one Work Session, assembled from the database: the Work Session with
// its open links, its two context forms as stored, and every timeline event, piece of
// evidence and recorded terminal session of it. The export command writes it as the file the
// page saves; the Operational Trace is built from the same package.
#pragma once

#include <string_view>

#include "base/result.h"
#include "records/work_session_export.h"
#include "store/sqlite_connection.h"

namespace halvion {

// Reads only, on the caller's connection, and opens no transaction of its own: a caller that
// needs the parts to agree runs it inside a read transaction. The id is used as given.
// "Work Session not found." for an unknown id, else "Inventory database error: {e}".
Result<WorkSessionExportPackage> work_session_build_export_package(SqliteConnection& connection,
                                                                   std::string_view id);

// The same with `sessionHistory` left empty, for a writer that reads the recordings one at a
// time (activity_lists.h).
Result<WorkSessionExportPackage> work_session_build_export_package_head(
    SqliteConnection& connection, std::string_view id);

}  // namespace halvion
