// The `observed_data` section of an Operational Trace: the facts of one Work Session export
// package as a value tree (objects written with their keys in byte order at every depth, the
// package's records in their camelCase value form), one observation per captured command, one
// object per recorded terminal session and a snapshot of the whole package, every text of it
// then passed through the redaction. Pure: reads the package only, cannot fail.
#pragma once

#include "records/json/json_value.h"
#include "records/session_history_records.h"
#include "records/work_session_export.h"

namespace halvion {

JsonValue operational_trace_observed_data(const WorkSessionExportPackage& package);

// One `command_observation` of command C of recording R (not yet redacted).
JsonValue operational_trace_command_observation(const SessionHistoryRecord& recording,
                                                const SessionHistoryCommandRecord& command);

// One terminal session object of recording R (not yet redacted).
JsonValue operational_trace_terminal_session(const SessionHistoryRecord& recording);

// The command's stored output summary, or one derived from its output when it has none.
JsonValue operational_trace_output_summary(const SessionHistoryCommandRecord& command);

// Lines of a command's output as the trace counts them: cut at "\n" ("\r\n" is one line end),
// blank lines included, no line after a final line end, 0 for "".
std::int64_t operational_trace_output_lines(std::string_view output);

}  // namespace halvion
