// What a trace publication keeps of the back end's reply: whether it was idempotent, the
// trace record it names, and from that record the record id, trace id, digest and revision,
// stored in the Work Session's row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/json/json_value.h"
#include "records/work_session_records.h"
#include "store/sqlite_connection.h"

namespace halvion {

// True only when the reply is an object whose `idempotent` is the JSON value true.
bool operational_trace_reply_idempotent(const JsonValue& reply);

// The first member of `operational_trace`, `trace`, `record` that the reply object has,
// whatever its value (null included); else the whole reply.
JsonValue operational_trace_reply_record(const JsonValue& reply);

// The four values of the trace columns; each key list is tried in order and the first value
// that counts wins: a text whose trimmed form is not empty (kept untrimmed), or for the
// revision an integer written without fraction or exponent that fits 64 signed bits.
struct TraceEmissionColumns {
  std::optional<std::string> record_id;
  std::optional<std::string> trace_id;
  std::optional<std::string> sha256;
  std::optional<std::int64_t> revision;

  bool operator==(const TraceEmissionColumns&) const = default;
};

// All none when the record is not an object.
TraceEmissionColumns trace_emission_columns(const JsonValue& record);

// Overwrites every trace column (NULL where the record gives nothing), marks the row synced
// and stamps it, then reloads the Work Session. The binding and the sync flag stay.
Result<WorkSessionRecord> work_session_record_trace_emission(SqliteConnection& connection,
                                                             std::string_view id,
                                                             const JsonValue& trace_record,
                                                             std::string_view emitted_at);

}  // namespace halvion
