/*
 * Turns the import answer, its counts and the summary into compact JSON through the shared record
 * engine, so keys and their order come from each type's describe_record table.
 */
#include "records/work_session_results.h"

#include "records/engine/record.h"

namespace halvion {

std::string encode_work_session_import_result_json(const WorkSessionImportResult& result) {
  return record_to_compact_json(result);
}

// Adds to the end of `out` and keeps what is already there, so a caller can write the counts
// inside a larger text.
void serialize_work_session_import_counts(const WorkSessionImportCounts& counts, std::string& out) {
  append_record_compact(out, counts);
}

std::string encode_work_session_summary_json(const WorkSessionSummary& summary) {
  return record_to_compact_json(summary);
}

}  // namespace halvion
