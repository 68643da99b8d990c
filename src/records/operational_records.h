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
  // Where a member's trailing comment gives a name, that is its JSON key; members without one use
  // the same spelling in both places.
  std::string id;
  // Optional here, unlike in OperationalEvidenceRecord: an event may exist without a Work Session.
  std::optional<std::string> work_session_id;      // workSessionId
  std::string event_type;                          // eventType
  std::optional<std::string> device_id;            // deviceId
  std::optional<std::string> hostname;
  std::optional<std::string> management_ip;        // managementIp
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::optional<std::string> session_history_id;   // sessionHistoryId
  std::optional<std::string> command;
  // Both this and raw_terminal_output are required, but either may be an empty string as far as
  // the type goes; required concerns presence, not content.
  std::string output;
  std::string raw_terminal_output;                 // rawTerminalOutput
  // Kept in the timeline table as the compact text of the summary.
  std::optional<SessionCommandOutputSummary> output_summary;  // outputSummary
  // Plain required text, separate from the structured and optional output_summary above.
  std::string summary;
  // Held as text; the type itself does not parse it or check its format.
  std::string occurred_at;                         // occurredAt

  // Compares member by member, so an absent optional differs from one holding an empty string.
  bool operator==(const OperationalTimelineEventRecord&) const = default;
};

// The pointer is unnamed and never read; its type alone selects the overload for this record. That
// allows a call with a null pointer, without building a record, and at compile time.
constexpr auto describe_record(const OperationalTimelineEventRecord*) {
  using R = OperationalTimelineEventRecord;
  // Each entry ties a JSON key to a member, in the order of the struct. std::string members use
  // required_field and std::optional members optional_field. A new member needs an entry here as
  // well: without one, operator== would compare it while the table would not know it.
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
  // Required, so evidence names its Work Session even when the device and terminal fields are
  // absent.
  std::string work_session_id;                     // workSessionId
  std::optional<std::string> device_id;            // deviceId
  std::optional<std::string> hostname;
  std::optional<std::string> management_ip;        // managementIp
  std::optional<std::string> terminal_session_id;  // terminalSessionId
  std::optional<std::string> session_history_id;   // sessionHistoryId
  std::optional<std::string> command;
  // The one output text of this record; there is no raw or summarized form beside it as in the
  // timeline event.
  std::string output_excerpt;                      // outputExcerpt
  // Absent and empty are distinct states: nullopt means no note, while "" is a note without text.
  std::optional<std::string> note;
  std::string captured_at;                         // capturedAt

  bool operator==(const OperationalEvidenceRecord&) const = default;
};

// Overloads the function above by pointer type, so the two records can share the name
// describe_record.
constexpr auto describe_record(const OperationalEvidenceRecord*) {
  using R = OperationalEvidenceRecord;
  // The keys are matched as spelled here, not derived from the member names: renaming a member
  // leaves the JSON unchanged, while editing a string changes the format.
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

}  // namespace halvion
