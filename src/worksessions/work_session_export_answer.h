// The export command's answer: the package's pretty text (work_session_export.h) as one JSON
// string, written as the recordings are read, one at a time. Neither the package's records nor
// its unquoted text are ever held whole: what the command holds is the answer it returns and
// one recording. The text is the same, byte for byte, as the package read whole and written.
#pragma once

#include <string_view>

#include "app/reply_forms.h"
#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

// Reads only, on the caller's connection, inside the caller's read transaction (the parts
// must agree). Fails as work_session_build_export_package does.
Result<QuotedJsonText> write_work_session_export_answer(SqliteConnection& connection,
                                                        std::string_view id);

}  // namespace halvion
