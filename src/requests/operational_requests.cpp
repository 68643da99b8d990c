/*
 * Reads timeline event and evidence requests from parsed JSON, as a value of either form, an
 * object or an array, by handing each to the shared record engine with the describe_record table
 * of its type.
 */
#include "requests/operational_requests.h"

#include "records/engine/record.h"

namespace halvion {

Result<OperationalTimelineEventRequest> read_operational_timeline_event_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<OperationalTimelineEventRequest>(value);
}

Result<OperationalTimelineEventRequest> read_operational_timeline_event_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<OperationalTimelineEventRequest>(object);
}

// Thirteen positions; an absent outputSummary or occurredAt must be sent as null.
Result<OperationalTimelineEventRequest> read_operational_timeline_event_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<OperationalTimelineEventRequest>(elements);
}

// Evidence must name its Work Session, whereas a timeline event may be read without one.
Result<OperationalEvidenceRequest> read_operational_evidence_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<OperationalEvidenceRequest>(value);
}

Result<OperationalEvidenceRequest> read_operational_evidence_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<OperationalEvidenceRequest>(object);
}

// Ten positions, with null for each optional field that has no value.
Result<OperationalEvidenceRequest> read_operational_evidence_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<OperationalEvidenceRequest>(elements);
}

}  // namespace halvion
