// Timeline events and evidence of a Work Session. Neither has a defaulted field: in the array
// form every element must be present, null standing for an absent optional text.
#pragma once

#include <optional>
#include <string>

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
  std::optional<SessionCommandOutputSummary> output_summary;  // outputSummary
  std::string summary;
  std::string occurred_at;                         // occurredAt

  bool operator==(const OperationalTimelineEventRecord&) const = default;
};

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

}  // namespace halvion
