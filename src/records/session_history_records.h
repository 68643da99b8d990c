// What the page captures in a terminal tab: a recorded session, its commands and each
// command's output summary. Written in compact, pretty and value form; read from JSON text
// (export import), from a JSON value (the session argument of session_history_save) and from
// the output_summary_json column of timeline events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace halvion
