// The output summary stored with a recorded command: the one the page gave, or one made from
// the command's output when it gave none.
#pragma once

#include "records/session_history_records.h"

namespace halvion {

// A given summary wins, its byte count and truncated flag included. A made one counts the
// output's lines (split at each line feed) that are not blank, has output when anything but
// white space came, takes the command's byte count and truncated flag, and never flags an
// error or a warning.
SessionCommandOutputSummary effective_output_summary(const SessionHistoryCommandRecord& command);

}  // namespace halvion
