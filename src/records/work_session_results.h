// The answers of work_session_import (what the import created and stored) and
// work_session_summary (figures of one Work Session). Written only, as compact text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/engine/record_table.h"
#include "records/work_session_records.h"

namespace halvion {

// What an import stored.
struct WorkSessionImportCounts {
  std::uint64_t linked_devices = 0;   // linkedDevices: links of the package's Work Session
  std::uint64_t timeline_events = 0;  // timelineEvents: events in the package
  std::uint64_t evidence = 0;         // evidence items stored (blank excerpts are not)
  std::uint64_t session_history = 0;  // sessionHistory: recorded sessions in the package
  std::uint64_t commands = 0;         // history commands stored (blank ones are not)

  bool operator==(const WorkSessionImportCounts&) const = default;
};

constexpr auto describe_record(const WorkSessionImportCounts*) {
  using R = WorkSessionImportCounts;
  return record_table<R>("WorkSessionImportCounts",
                         required_field("linkedDevices", &R::linked_devices),
                         required_field("timelineEvents", &R::timeline_events),
                         required_field("evidence", &R::evidence),
                         required_field("sessionHistory", &R::session_history),
                         required_field("commands", &R::commands));
}

struct WorkSessionImportResult {
  WorkSessionRecord work_session;  // workSession: the Work Session the import created
  WorkSessionImportCounts counts;

  bool operator==(const WorkSessionImportResult&) const = default;
};

constexpr auto describe_record(const WorkSessionImportResult*) {
  using R = WorkSessionImportResult;
  return record_table<R>("WorkSessionImportResult",
                         required_field("workSession", &R::work_session),
                         required_field("counts", &R::counts));
}

struct WorkSessionSummary {
  std::string work_session_id;                   // workSessionId
  std::int64_t duration_seconds = 0;             // durationSeconds: start to end, never below 0
  std::int64_t active_duration_seconds = 0;      // activeDurationSeconds: time spent Active
  std::uint64_t devices_involved = 0;            // devicesInvolved: distinct devices
  std::uint64_t terminal_sessions = 0;           // terminalSessions: recorded sessions
  std::uint64_t commands = 0;                    // captured commands
  std::uint64_t provisioning_activity_count = 0;     // provisioningActivityCount
  std::uint64_t troubleshooting_activity_count = 0;  // troubleshootingActivityCount
  std::uint64_t warnings = 0;                    // commands whose summary has a warning
  std::uint64_t errors = 0;                      // commands whose summary has an error
  std::uint64_t timeline_events = 0;             // timelineEvents
  std::uint64_t evidence = 0;
  std::string started_at;                        // startedAt
  std::optional<std::string> ended_at;           // endedAt: null while it has not ended

  bool operator==(const WorkSessionSummary&) const = default;
};

constexpr auto describe_record(const WorkSessionSummary*) {
  using R = WorkSessionSummary;
  return record_table<R>("WorkSessionSummary",
                         required_field("workSessionId", &R::work_session_id),
                         required_field("durationSeconds", &R::duration_seconds),
                         required_field("activeDurationSeconds", &R::active_duration_seconds),
                         required_field("devicesInvolved", &R::devices_involved),
                         required_field("terminalSessions", &R::terminal_sessions),
                         required_field("commands", &R::commands),
                         required_field("provisioningActivityCount", &R::provisioning_activity_count),
                         required_field("troubleshootingActivityCount",
                                        &R::troubleshooting_activity_count),
                         required_field("warnings", &R::warnings),
                         required_field("errors", &R::errors),
                         required_field("timelineEvents", &R::timeline_events),
                         required_field("evidence", &R::evidence),
                         required_field("startedAt", &R::started_at),
                         required_field("endedAt", &R::ended_at));
}

}  // namespace halvion
