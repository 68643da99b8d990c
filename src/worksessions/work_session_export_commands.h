// The export of one Work Session as the file the page saves, and its summary figures. Both
// read only, each on its own connection to the inventory database; the id is used as given.
#pragma once

#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "app/reply_forms.h"
#include "base/result.h"
#include "records/work_session_results.h"

namespace halvion {

// The export package's pretty text (no final line feed), answered as one JSON string written
// as the recordings are read (work_session_export_answer.h).
Result<QuotedJsonText> work_session_export(const std::string& work_session_id,
                                           const ApplicationHandle& app);

// The figures of the Work Session, counted afresh from every row it has.
Result<WorkSessionSummary> work_session_summary(const std::string& work_session_id,
                                                const ApplicationHandle& app);

CommandRows work_session_export_command_rows();

}  // namespace halvion
