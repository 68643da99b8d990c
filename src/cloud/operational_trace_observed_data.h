// The `observed_data` section of an Operational Trace: the facts of one Work Session export
// package (objects with their keys in byte order at every depth, the package's records in
// their camelCase value form), one observation per captured command, one object per recorded
// terminal session and a snapshot of the whole package, every text of it passed through the
// redaction. Written straight to compact text: a trace holds megabytes, and building its tree
// first costs more than writing it. Pure: reads the package only, cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/json/json_value.h"
#include "records/session_history_records.h"
#include "records/work_session_export.h"

namespace halvion {

// Appends the section as compact text.
void append_operational_trace_observed_data(std::string& out,
                                            const WorkSessionExportPackage& package);

// The same section as a value tree (its text read back), for callers that look into it.
JsonValue operational_trace_observed_data(const WorkSessionExportPackage& package);

// The command's stored output summary, or one derived from its output when it has none.
SessionCommandOutputSummary operational_trace_output_summary(
    const SessionHistoryCommandRecord& command);

// Lines of a command's output as the trace counts them: cut at "\n" ("\r\n" is one line end),
// blank lines included, no line after a final line end, 0 for "".
std::int64_t operational_trace_output_lines(std::string_view output);

}  // namespace halvion
