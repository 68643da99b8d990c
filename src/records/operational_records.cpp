/*
 * Gives timeline events and evidence plain named functions over the templates of the record
 * engine. For each kind there are writers into a caller's string, a conversion to a JsonValue,
 * encoders that return a new string, readers from a JsonTextInput and a key lookup. The functions
 * hold no state and no format rules of their own; the fields come from the record tables described
 * in the header.
 */
#include "records/operational_records.h"

#include "records/engine/record.h"

namespace halvion {

void serialize_operational_timeline_event_record(const OperationalTimelineEventRecord& event,
                                                 std::string& out) {
  // Writes into the caller's string, whereas encode_operational_timeline_event_record_json returns
  // a new one.
  append_record_compact(out, event);
}

void serialize_operational_timeline_event_record_pretty(const OperationalTimelineEventRecord& event,
                                                        std::string& out) {
  append_record_pretty(out, event);
}

JsonValue serialize_operational_timeline_event_record_to_value(
    const OperationalTimelineEventRecord& event) {
  return record_to_value(event);
}

std::string encode_operational_timeline_event_record_json(const OperationalTimelineEventRecord& event) {
  return record_to_compact_json(event);
}

std::string encode_operational_timeline_event_record_list_json(
    const std::vector<OperationalTimelineEventRecord>& events) {
  // A vector goes through the same template as a single record, so an empty list needs no special
  // case here.
  return record_to_compact_json(events);
}

void serialize_operational_evidence_record(const OperationalEvidenceRecord& evidence,
                                           std::string& out) {
  append_record_compact(out, evidence);
}

void serialize_operational_evidence_record_pretty(const OperationalEvidenceRecord& evidence,
                                                  std::string& out) {
  append_record_pretty(out, evidence);
}

JsonValue serialize_operational_evidence_record_to_value(const OperationalEvidenceRecord& evidence) {
  return record_to_value(evidence);
}

std::string encode_operational_evidence_record_json(const OperationalEvidenceRecord& evidence) {
  return record_to_compact_json(evidence);
}

std::string encode_operational_evidence_record_list_json(
    const std::vector<OperationalEvidenceRecord>& evidence) {
  return record_to_compact_json(evidence);
}

Result<OperationalTimelineEventRecord> read_operational_timeline_event_record_from_text(
    JsonTextInput& in) {
  // A failed read comes back in the Result. Checking that nothing follows the value is left to the
  // caller, as read_whole_text does with expect_end().
  return read_record_from_text<OperationalTimelineEventRecord>(in);
}

Result<std::vector<OperationalTimelineEventRecord>>
read_operational_timeline_event_record_list_from_text(JsonTextInput& in) {
  // Lists go through read_kind_from_text, unlike the single record above, because a vector has no
  // record table in the header.
  return read_kind_from_text<std::vector<OperationalTimelineEventRecord>>(in);
}

Result<OperationalEvidenceRecord> read_operational_evidence_record_from_text(JsonTextInput& in) {
  return read_record_from_text<OperationalEvidenceRecord>(in);
}

Result<std::vector<OperationalEvidenceRecord>> read_operational_evidence_record_list_from_text(
    JsonTextInput& in) {
  return read_kind_from_text<std::vector<OperationalEvidenceRecord>>(in);
}

int match_operational_timeline_event_record_field(std::string_view key) {
  // Looks the key up in this record's own table, so a field added to describe_record needs no
  // change here.
  return match_field(kRecordTable<OperationalTimelineEventRecord>, key);
}

int match_operational_evidence_record_field(std::string_view key) {
  return match_field(kRecordTable<OperationalEvidenceRecord>, key);
}

}  // namespace halvion
