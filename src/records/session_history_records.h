// What the page captures in a terminal tab: a recorded session, its commands and each
// command's output summary. Written in compact, pretty and value form; read from JSON text
// (export import), from a JSON value (the session argument of session_history_save) and from
// the output_summary_json column of timeline events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

// All six fields required.
struct SessionCommandOutputSummary {
  std::int64_t output_lines = 0;  // outputLines: output lines that are not blank
  std::int64_t output_bytes = 0;  // outputBytes: UTF-8 bytes of the output
  bool has_output = false;        // hasOutput
  bool has_error = false;         // hasError
  bool has_warning = false;       // hasWarning
  bool truncated = false;         // truncated

  bool operator==(const SessionCommandOutputSummary&) const = default;
};

constexpr auto describe_record(const SessionCommandOutputSummary*) {
  using R = SessionCommandOutputSummary;
  return record_table<R>("SessionCommandOutputSummary",
                         required_field("outputLines", &R::output_lines),
                         required_field("outputBytes", &R::output_bytes),
                         required_field("hasOutput", &R::has_output),
                         required_field("hasError", &R::has_error),
                         required_field("hasWarning", &R::has_warning),
                         required_field("truncated", &R::truncated));
}

// Required: command, timestamp, output, outputBytes, outputTruncated. Defaulted to the empty
// text: rawInput, submittedCommand, normalizedCommand, parserVersion, rawTerminalOutput.
// normalizationConfidence is optional and defaulted (it may be left off a short array).
struct SessionHistoryCommandRecord {
  std::optional<std::string> work_session_id;     // workSessionId
  std::string command;
  std::string raw_input;                          // rawInput
  std::string submitted_command;                  // submittedCommand
  std::string normalized_command;                 // normalizedCommand
  std::optional<double> normalization_confidence; // normalizationConfidence
  std::string parser_version;                     // parserVersion
  std::string raw_terminal_output;                // rawTerminalOutput
  std::string timestamp;
  std::optional<std::string> ended_at;            // endedAt
  std::string output;
  std::int64_t output_bytes = 0;                  // outputBytes
  bool output_truncated = false;                  // outputTruncated
  std::optional<SessionCommandOutputSummary> output_summary;  // outputSummary

  bool operator==(const SessionHistoryCommandRecord&) const = default;
};

constexpr auto describe_record(const SessionHistoryCommandRecord*) {
  using R = SessionHistoryCommandRecord;
  return record_table<R>("SessionHistoryCommandRecord",
                         optional_field("workSessionId", &R::work_session_id),
                         required_field("command", &R::command),
                         defaulted_field("rawInput", &R::raw_input),
                         defaulted_field("submittedCommand", &R::submitted_command),
                         defaulted_field("normalizedCommand", &R::normalized_command),
                         defaulted_field("normalizationConfidence", &R::normalization_confidence),
                         defaulted_field("parserVersion", &R::parser_version),
                         defaulted_field("rawTerminalOutput", &R::raw_terminal_output),
                         required_field("timestamp", &R::timestamp),
                         optional_field("endedAt", &R::ended_at),
                         required_field("output", &R::output),
                         required_field("outputBytes", &R::output_bytes),
                         required_field("outputTruncated", &R::output_truncated),
                         optional_field("outputSummary", &R::output_summary));
}

// Required: id, deviceId, hostname, managementIp, vendor, role, location, startedAt, status,
// commands. rawTerminalStream defaults to the empty text.
struct SessionHistoryRecord {
  std::string id;
  std::optional<std::string> work_session_id;  // workSessionId
  std::string device_id;                       // deviceId
  std::string hostname;
  std::string management_ip;                   // managementIp
  std::string vendor;
  std::string role;
  std::string location;
  std::string started_at;                      // startedAt
  std::optional<std::string> ended_at;         // endedAt
  std::string status;
  std::string raw_terminal_stream;             // rawTerminalStream: never parsed here
  std::vector<SessionHistoryCommandRecord> commands;

  bool operator==(const SessionHistoryRecord&) const = default;
};

constexpr auto describe_record(const SessionHistoryRecord*) {
  using R = SessionHistoryRecord;
  return record_table<R>("SessionHistoryRecord",
                         required_field("id", &R::id),
                         optional_field("workSessionId", &R::work_session_id),
                         required_field("deviceId", &R::device_id),
                         required_field("hostname", &R::hostname),
                         required_field("managementIp", &R::management_ip),
                         required_field("vendor", &R::vendor),
                         required_field("role", &R::role),
                         required_field("location", &R::location),
                         required_field("startedAt", &R::started_at),
                         optional_field("endedAt", &R::ended_at),
                         required_field("status", &R::status),
                         defaulted_field("rawTerminalStream", &R::raw_terminal_stream),
                         required_field("commands", &R::commands));
}

// The compact text is what the output_summary_json column of timeline events holds.
void serialize_session_command_output_summary(const SessionCommandOutputSummary& summary,
                                              std::string& out);

// The output_summary_json column of a timeline event (never called for a NULL column): any
// fault at all (empty text, null, malformed JSON, a missing or repeated key, trailing
// characters) gives no summary and is not reported.
std::optional<SessionCommandOutputSummary> parse_timeline_output_summary_column(
    std::string_view column_text);

}  // namespace halvion
