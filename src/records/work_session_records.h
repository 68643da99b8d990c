// A Work Session as the page sees it: its row together with the devices linked to it.
// Written in compact, pretty and value form; read back only from JSON text (export import).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/work_session_link_records.h"

namespace halvion {

// Positions 0-9 and linkedDevices (27) are required; positions 10-26 are defaulted (absent,
// 0, empty text or false), so a short array form still fails on linkedDevices.
struct WorkSessionRecord {
  std::string id;                                         // 0
  std::string session_type;                               // 1 sessionType
  std::string reference;                                  // 2
  std::string customer;                                   // 3
  std::string circuit_service;                            // 4 circuitService
  std::string product;                                    // 5
  std::string objective;                                  // 6
  std::string engineer;                                   // 7
  std::string status;                                     // 8
  std::string started_at;                                 // 9 startedAt
  std::optional<std::string> paused_at;                   // 10 pausedAt
  std::optional<std::string> ended_at;                    // 11 endedAt
  std::int64_t active_duration_seconds = 0;               // 12 activeDurationSeconds
  std::string created_at;                                 // 13 createdAt
  std::string updated_at;                                 // 14 updatedAt
  std::optional<std::string> archived_at;                 // 15 archivedAt
  std::optional<std::string> backend_work_session_id;     // 16 backendWorkSessionId
  bool sync_enabled = false;                              // 17 syncEnabled
  std::string cloud_sync_status;                          // 18 cloudSyncStatus ("" on input)
  std::optional<std::string> last_synced_at;              // 19 lastSyncedAt
  std::optional<std::string> cloud_workspace_id;          // 20 cloudWorkspaceId
  std::optional<std::string> cloud_workspace_name;        // 21 cloudWorkspaceName
  std::optional<std::string> last_cloud_trace_record_id;  // 22 lastCloudTraceRecordId
  std::optional<std::string> last_cloud_trace_id;         // 23 lastCloudTraceId
  std::optional<std::string> last_cloud_trace_sha256;     // 24 lastCloudTraceSha256
  std::optional<std::int64_t> last_cloud_trace_revision;  // 25 lastCloudTraceRevision
  std::optional<std::string> last_cloud_trace_emitted_at; // 26 lastCloudTraceEmittedAt
  std::vector<WorkSessionLinkedDevice> linked_devices;    // 27 linkedDevices

  bool operator==(const WorkSessionRecord&) const = default;
};

}  // namespace halvion
