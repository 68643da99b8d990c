// The Session History dialog's reads: which page of the stored commands it asks for (newest
// first, from a cursor, matching a search) and the page it gets, each command with the
// recording it was typed in. Read from a JSON value (the query), written as compact text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/engine/record_table.h"
#include "records/session_history_records.h"

namespace halvion {

// Where a page ends: the last command it holds, by its place in the order.
struct SessionHistoryPageCursor {
  std::string timestamp;
  std::string session_history_id;  // sessionHistoryId
  std::int64_t command_index = 0;  // commandIndex

  bool operator==(const SessionHistoryPageCursor&) const = default;
};

constexpr auto describe_record(const SessionHistoryPageCursor*) {
  using R = SessionHistoryPageCursor;
  return record_table<R>("SessionHistoryPageCursor",
                         required_field("timestamp", &R::timestamp),
                         required_field("sessionHistoryId", &R::session_history_id),
                         required_field("commandIndex", &R::command_index));
}

// A page of commands: those after `after` (from the newest without it) whose text holds
// `search` (every command when it is blank), at most `limit` of them, leaving out the
// recordings the page shows from what it holds itself.
struct SessionHistoryPageQuery {
  std::string search;
  std::optional<SessionHistoryPageCursor> after;
  std::optional<std::uint32_t> limit;
  std::vector<std::string> exclude_session_history_ids;  // excludeSessionHistoryIds

  bool operator==(const SessionHistoryPageQuery&) const = default;
};

constexpr auto describe_record(const SessionHistoryPageQuery*) {
  using R = SessionHistoryPageQuery;
  return record_table<R>("SessionHistoryPageQuery",
                         defaulted_field("search", &R::search),
                         optional_field("after", &R::after),
                         optional_field("limit", &R::limit),
                         defaulted_field("excludeSessionHistoryIds",
                                         &R::exclude_session_history_ids));
}

// One command of a page with what the dialog shows of its recording. The command's raw texts
// are left out, and its output is cut to its first kSessionHistoryPageOutputChars characters
// unless `outputComplete`; session_history_command_get gives the whole command.
struct SessionHistoryPageEntry {
  std::string session_history_id;  // sessionHistoryId
  std::int64_t command_index = 0;  // commandIndex
  std::string device_id;           // deviceId
  std::string hostname;
  std::string management_ip;                               // managementIp
  std::optional<std::string> recording_work_session_id;    // recordingWorkSessionId
  SessionHistoryCommandRecord command;
  bool output_complete = true;  // outputComplete

  bool operator==(const SessionHistoryPageEntry&) const = default;
};

constexpr auto describe_record(const SessionHistoryPageEntry*) {
  using R = SessionHistoryPageEntry;
  return record_table<R>("SessionHistoryPageEntry",
                         required_field("sessionHistoryId", &R::session_history_id),
                         required_field("commandIndex", &R::command_index),
                         required_field("deviceId", &R::device_id),
                         required_field("hostname", &R::hostname),
                         required_field("managementIp", &R::management_ip),
                         optional_field("recordingWorkSessionId", &R::recording_work_session_id),
                         required_field("command", &R::command),
                         required_field("outputComplete", &R::output_complete));
}

// How many of the matching commands there are, and how many have output, a warning, an error
// or a truncated output.
struct SessionHistoryTotals {
  std::uint64_t commands = 0;
  std::uint64_t with_output = 0;  // withOutput
  std::uint64_t warnings = 0;
  std::uint64_t errors = 0;
  std::uint64_t truncated = 0;

  bool operator==(const SessionHistoryTotals&) const = default;
};

constexpr auto describe_record(const SessionHistoryTotals*) {
  using R = SessionHistoryTotals;
  return record_table<R>("SessionHistoryTotals",
                         required_field("commands", &R::commands),
                         required_field("withOutput", &R::with_output),
                         required_field("warnings", &R::warnings),
                         required_field("errors", &R::errors),
                         required_field("truncated", &R::truncated));
}

// A page: its commands, where the next one starts (none after the last), and with the first
// page the totals of all matching commands and whether any recording is stored.
struct SessionHistoryPage {
  std::vector<SessionHistoryPageEntry> entries;
  std::optional<SessionHistoryPageCursor> next;
  std::optional<SessionHistoryTotals> totals;
  bool has_recordings = false;  // hasRecordings

  bool operator==(const SessionHistoryPage&) const = default;
};

constexpr auto describe_record(const SessionHistoryPage*) {
  using R = SessionHistoryPage;
  return record_table<R>("SessionHistoryPage",
                         required_field("entries", &R::entries),
                         optional_field("next", &R::next),
                         optional_field("totals", &R::totals),
                         required_field("hasRecordings", &R::has_recordings));
}

inline constexpr std::size_t kSessionHistoryPageOutputChars = 4000;

}  // namespace halvion
