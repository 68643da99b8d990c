/*
 * Writes an output summary as compact text and reads the timeline column back, both through the
 * record engine.
 */
#include "records/session_history_records.h"

#include "records/engine/record.h"

namespace halvion {

void serialize_session_command_output_summary(const SessionCommandOutputSummary& summary,
                                              std::string& out) {
  append_record_compact(out, summary);
}

std::optional<SessionCommandOutputSummary> parse_timeline_output_summary_column(
    std::string_view column_text) {
  Result<SessionCommandOutputSummary> summary =
      parse_record_text<SessionCommandOutputSummary>(column_text);
  // The error's own text is dropped here; callers see only that no summary exists.
  if (!summary.ok()) return std::nullopt;
  return std::move(summary).value();
}

}  // namespace halvion
