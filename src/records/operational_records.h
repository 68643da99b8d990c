// Timeline events and evidence of a Work Session. Neither has a defaulted field: in the array
// form every element must be present, null standing for an absent optional text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"
#include "records/session_history_records.h"

namespace halvion {

// Required: id, eventType, output, rawTerminalOutput, summary, occurredAt.
struct OperationalTimelineEventRecord {
  std::string id;
  std::optional<std::string> work_session_id;      // workSessionId
  std::string event_type;                          // eventType
  std::optional<std::string> device_id;            // deviceId
  std::optional<std::string> hostname;
  std::optional<std::string> management_ip;        // managementIp
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::optional<std::string> session_history_id;   // sessionHistoryId
  std::optional<std::string> command;
  std::string output;
  std::string raw_terminal_output;                 // rawTerminalOutput
  // Kept in the timeline table as the compact text of the summary.
  std::optional<SessionCommandOutputSummary> output_summary;  // outputSummary
  std::string summary;
  std::string occurred_at;                         // occurredAt

  bool operator==(const OperationalTimelineEventRecord&) const = default;
};

constexpr auto describe_record(const OperationalTimelineEventRecord*) {
  using R = OperationalTimelineEventRecord;
  return record_table<R>("OperationalTimelineEventRecord",
                         required_field("id", &R::id),
                         optional_field("workSessionId", &R::work_session_id),
                         required_field("eventType", &R::event_type),
                         optional_field("deviceId", &R::device_id),
                         optional_field("hostname", &R::hostname),
                         optional_field("managementIp", &R::management_ip),
                         optional_field("terminalSessionId", &R::terminal_session_id),
                         optional_field("sessionHistoryId", &R::session_history_id),
                         optional_field("command", &R::command),
                         required_field("output", &R::output),
                         required_field("rawTerminalOutput", &R::raw_terminal_output),
                         optional_field("outputSummary", &R::output_summary),
                         required_field("summary", &R::summary),
                         required_field("occurredAt", &R::occurred_at));
}

// Required: id, workSessionId, outputExcerpt, capturedAt.
struct OperationalEvidenceRecord {
  std::string id;
  std::string work_session_id;                     // workSessionId
  std::optional<std::string> device_id;            // deviceId
  std::optional<std::string> hostname;
  std::optional<std::string> management_ip;        // managementIp
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::optional<std::string> session_history_id;   // sessionHistoryId
  std::optional<std::string> command;
  std::string output_excerpt;                      // outputExcerpt
  std::optional<std::string> note;
  std::string captured_at;                         // capturedAt

  bool operator==(const OperationalEvidenceRecord&) const = default;
};

constexpr auto describe_record(const OperationalEvidenceRecord*) {
  using R = OperationalEvidenceRecord;
  return record_table<R>("OperationalEvidenceRecord",
                         required_field("id", &R::id),
                         required_field("workSessionId", &R::work_session_id),
                         optional_field("deviceId", &R::device_id),
                         optional_field("hostname", &R::hostname),
                         optional_field("managementIp", &R::management_ip),
                         optional_field("terminalSessionId", &R::terminal_session_id),
                         optional_field("sessionHistoryId", &R::session_history_id),
                         optional_field("command", &R::command),
                         required_field("outputExcerpt", &R::output_excerpt),
                         optional_field("note", &R::note),
                         required_field("capturedAt", &R::captured_at));
}

// Writers: compact text appended to `out`, pretty text appended to `out`, the value tree; and
// the whole answers of operational_timeline_record / _list and operational_evidence_record /
// _list ("[]" for an empty list).
void serialize_operational_timeline_event_record(const OperationalTimelineEventRecord& event,
                                                 std::string& out);
void serialize_operational_timeline_event_record_pretty(const OperationalTimelineEventRecord& event,
                                                        std::string& out);
JsonValue serialize_operational_timeline_event_record_to_value(
    const OperationalTimelineEventRecord& event);
std::string encode_operational_timeline_event_record_json(const OperationalTimelineEventRecord& event);
std::string encode_operational_timeline_event_record_list_json(
    const std::vector<OperationalTimelineEventRecord>& events);

void serialize_operational_evidence_record(const OperationalEvidenceRecord& evidence,
                                           std::string& out);
void serialize_operational_evidence_record_pretty(const OperationalEvidenceRecord& evidence,
                                                  std::string& out);
JsonValue serialize_operational_evidence_record_to_value(const OperationalEvidenceRecord& evidence);
std::string encode_operational_evidence_record_json(const OperationalEvidenceRecord& evidence);
std::string encode_operational_evidence_record_list_json(
    const std::vector<OperationalEvidenceRecord>& evidence);

// Readers from JSON text (export import): one record, or a JSON array of them (brackets
// included; the first element that fails fails the list).
Result<OperationalTimelineEventRecord> read_operational_timeline_event_record_from_text(
    JsonTextInput& in);
Result<std::vector<OperationalTimelineEventRecord>>
read_operational_timeline_event_record_list_from_text(JsonTextInput& in);
Result<OperationalEvidenceRecord> read_operational_evidence_record_from_text(JsonTextInput& in);
Result<std::vector<OperationalEvidenceRecord>> read_operational_evidence_record_list_from_text(
    JsonTextInput& in);

// The field's position in declaration order, or -1.
int match_operational_timeline_event_record_field(std::string_view key);
int match_operational_evidence_record_field(std::string_view key);

}  // namespace halvion
