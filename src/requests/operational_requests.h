// What the page records during a Work Session: a timeline event (argument `event` of
// operational_timeline_record) and a piece of captured output (argument `evidence` of
// operational_evidence_record). Neither carries an id: the commands make it, and a member
// `id` is passed over like any key these records do not have. The readers test kinds only:
// the commands judge the event type, blank texts and whether the Work Session takes them.
//
// `output` and `rawTerminalOutput` of a timeline event default to the empty text when their
// keys are left out (null is still refused). In the array form they may only be left off an
// array that ends there, and `outputSummary` after them has no default, so arrays of 8, 9 and
// 10 elements all fail with "invalid length 10, ...".
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"
#include "records/session_history_records.h"

namespace halvion {

struct OperationalTimelineEventRequest {
  std::optional<std::string> work_session_id;  // workSessionId
  std::string event_type;                      // eventType
  std::optional<std::string> device_id;        // deviceId
  std::optional<std::string> hostname;
  std::optional<std::string> management_ip;        // managementIp
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::optional<std::string> session_history_id;   // sessionHistoryId
  std::optional<std::string> command;
  std::string output;                                         // "" when left out
  std::string raw_terminal_output;                            // rawTerminalOutput: "" when left out
  std::optional<SessionCommandOutputSummary> output_summary;  // outputSummary
  std::string summary;
  std::optional<std::string> occurred_at;  // occurredAt: the page's clock, unparsed

  bool operator==(const OperationalTimelineEventRequest&) const = default;
};

constexpr auto describe_record(const OperationalTimelineEventRequest*) {
  using R = OperationalTimelineEventRequest;
  return record_table<R>(
      "OperationalTimelineEventRequest", optional_field("workSessionId", &R::work_session_id),
      required_field("eventType", &R::event_type), optional_field("deviceId", &R::device_id),
      optional_field("hostname", &R::hostname), optional_field("managementIp", &R::management_ip),
      optional_field("terminalSessionId", &R::terminal_session_id),
      optional_field("sessionHistoryId", &R::session_history_id),
      optional_field("command", &R::command), defaulted_field("output", &R::output),
      defaulted_field("rawTerminalOutput", &R::raw_terminal_output),
      optional_field("outputSummary", &R::output_summary), required_field("summary", &R::summary),
      optional_field("occurredAt", &R::occurred_at));
}

struct OperationalEvidenceRequest {
  std::string work_session_id;           // workSessionId
  std::optional<std::string> device_id;  // deviceId
  std::optional<std::string> hostname;
  std::optional<std::string> management_ip;        // managementIp
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::optional<std::string> session_history_id;   // sessionHistoryId
  std::optional<std::string> command;
  std::string output_excerpt;  // outputExcerpt
  std::optional<std::string> note;
  std::optional<std::string> captured_at;  // capturedAt: the page's clock, unparsed

  bool operator==(const OperationalEvidenceRequest&) const = default;
};

constexpr auto describe_record(const OperationalEvidenceRequest*) {
  using R = OperationalEvidenceRequest;
  return record_table<R>(
      "OperationalEvidenceRequest", required_field("workSessionId", &R::work_session_id),
      optional_field("deviceId", &R::device_id), optional_field("hostname", &R::hostname),
      optional_field("managementIp", &R::management_ip),
      optional_field("terminalSessionId", &R::terminal_session_id),
      optional_field("sessionHistoryId", &R::session_history_id),
      optional_field("command", &R::command), required_field("outputExcerpt", &R::output_excerpt),
      optional_field("note", &R::note), optional_field("capturedAt", &R::captured_at));
}

}  // namespace halvion
