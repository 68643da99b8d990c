// A Work Session as the page sees it: its row together with the devices linked to it.
// Written in compact, pretty and value form; read back only from JSON text (export import).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"
#include "records/work_session_link_records.h"

namespace halvion {

// Positions 0-9 and linkedDevices (27) are required; positions 10-26 are defaulted (absent,
// 0, empty text or false), so a short array form still fails, on linkedDevices.
struct WorkSessionRecord {
  // The numbers are positions in the describe_record table, which the array form and match_field
  // go by. Moving a table entry makes them stale and changes which member an array element fills.
  std::string id;                                          // 0
  std::string session_type;                                // 1 sessionType
  std::string reference;                                   // 2
  std::string customer;                                    // 3
  std::string circuit_service;                             // 4 circuitService
  std::string product;                                     // 5
  std::string objective;                                   // 6
  std::string engineer;                                    // 7
  // Held as plain text; the table lists no allowed values, so a reader cannot reject an unfamiliar
  // one.
  std::string status;                                      // 8
  // Times are text too and are not parsed on reading: the tests load "s" here.
  std::string started_at;                                  // 9 startedAt
  // A missing key and an explicit null both read as absent, and absent is written back as null.
  std::optional<std::string> paused_at;                    // 10 pausedAt
  std::optional<std::string> ended_at;                     // 11 endedAt
  // A missing key leaves 0, so 0 does not tell whether the input gave a duration.
  std::int64_t active_duration_seconds = 0;                // 12 activeDurationSeconds
  std::string created_at;                                  // 13 createdAt
  std::string updated_at;                                  // 14 updatedAt
  std::optional<std::string> archived_at;                  // 15 archivedAt
  std::optional<std::string> backend_work_session_id;      // 16 backendWorkSessionId
  // May be left out, which gives false, but an explicit null is refused because the member is not
  // optional.
  bool sync_enabled = false;                               // 17 syncEnabled
  std::string cloud_sync_status;                           // 18 cloudSyncStatus ("" on input)
  std::optional<std::string> last_synced_at;               // 19 lastSyncedAt
  std::optional<std::string> cloud_workspace_id;           // 20 cloudWorkspaceId
  std::optional<std::string> cloud_workspace_name;         // 21 cloudWorkspaceName
  std::optional<std::string> last_cloud_trace_record_id;   // 22 lastCloudTraceRecordId
  std::optional<std::string> last_cloud_trace_id;          // 23 lastCloudTraceId
  std::optional<std::string> last_cloud_trace_sha256;      // 24 lastCloudTraceSha256
  // Takes JSON integers only: 3 reads, while 3.0 and "3" are both errors. Being optional, it keeps
  // a stored 0 apart from no revision.
  std::optional<std::int64_t> last_cloud_trace_revision;   // 25 lastCloudTraceRevision
  std::optional<std::string> last_cloud_trace_emitted_at;  // 26 lastCloudTraceEmittedAt
  // An empty list is accepted, a missing key is not. Each element is read through the device's own
  // table, and a fault in one device fails the whole session.
  std::vector<WorkSessionLinkedDevice> linked_devices;     // 27 linkedDevices

  // Compares the members one by one, so device order counts and an absent optional differs from
  // one holding empty text.
  bool operator==(const WorkSessionRecord&) const = default;
};

// The pointer only selects the overload by record type; it is unnamed and never read, so a null
// one will do.
constexpr auto describe_record(const WorkSessionRecord*) {
  using R = WorkSessionRecord;
  // Entry order is the order of the written keys as well as the array positions. With
  // required_field a missing key is an error; with defaulted_field it leaves the default.
  return record_table<R>(
      "WorkSessionRecord",
      required_field("id", &R::id),
      required_field("sessionType", &R::session_type),
      required_field("reference", &R::reference),
      required_field("customer", &R::customer),
      required_field("circuitService", &R::circuit_service),
      required_field("product", &R::product),
      required_field("objective", &R::objective),
      required_field("engineer", &R::engineer),
      required_field("status", &R::status),
      required_field("startedAt", &R::started_at),
      defaulted_field("pausedAt", &R::paused_at),
      defaulted_field("endedAt", &R::ended_at),
      defaulted_field("activeDurationSeconds", &R::active_duration_seconds),
      defaulted_field("createdAt", &R::created_at),
      defaulted_field("updatedAt", &R::updated_at),
      defaulted_field("archivedAt", &R::archived_at),
      defaulted_field("backendWorkSessionId", &R::backend_work_session_id),
      defaulted_field("syncEnabled", &R::sync_enabled),
      defaulted_field("cloudSyncStatus", &R::cloud_sync_status),
      defaulted_field("lastSyncedAt", &R::last_synced_at),
      defaulted_field("cloudWorkspaceId", &R::cloud_workspace_id),
      defaulted_field("cloudWorkspaceName", &R::cloud_workspace_name),
      defaulted_field("lastCloudTraceRecordId", &R::last_cloud_trace_record_id),
      defaulted_field("lastCloudTraceId", &R::last_cloud_trace_id),
      defaulted_field("lastCloudTraceSha256", &R::last_cloud_trace_sha256),
      defaulted_field("lastCloudTraceRevision", &R::last_cloud_trace_revision),
      defaulted_field("lastCloudTraceEmittedAt", &R::last_cloud_trace_emitted_at),
      required_field("linkedDevices", &R::linked_devices));
}

}  // namespace halvion
