// The answers of the cloud commands to the page, written only (compact text). None of them
// carries the installation token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/cloud_records.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"
#include "records/work_session_records.h"

namespace halvion {

// The cloud state: the answer of the configuration, status, disconnect, pairing, refresh and
// authorization cancel and poll commands.
struct CloudInstallationStatus {
  std::string backend_url;                              // backendUrl: the base URL in force
  bool paired = false;                                  // an installation token is stored
  std::optional<CloudInstallationRecord> installation;  // from the stored payload; null if none
  std::optional<CloudUserRecord> user;                  // from the stored payload; null if none
  std::string state;  // "disconnected", "paired" or "authorization_pending"

  bool operator==(const CloudInstallationStatus&) const = default;
};

constexpr auto describe_record(const CloudInstallationStatus*) {
  using R = CloudInstallationStatus;
  return record_table<R>("CloudInstallationStatus",
                         required_field("backendUrl", &R::backend_url),
                         required_field("paired", &R::paired),
                         required_field("installation", &R::installation),
                         required_field("user", &R::user),
                         required_field("state", &R::state));
}

// The answer of cloud_installation_authorization_start.
struct CloudAuthorizationStartResult {
  std::string request_id;            // requestId: the back end's request_id
  std::string verification_url;      // verificationUrl: its verification_uri_complete
  std::uint64_t interval_seconds = 0;  // intervalSeconds: the poll interval kept
  std::string state;                 // "authorization_pending"
  bool browser_opened = false;       // browserOpened

  bool operator==(const CloudAuthorizationStartResult&) const = default;
};

constexpr auto describe_record(const CloudAuthorizationStartResult*) {
  using R = CloudAuthorizationStartResult;
  return record_table<R>("CloudAuthorizationStartResult",
                         required_field("requestId", &R::request_id),
                         required_field("verificationUrl", &R::verification_url),
                         required_field("intervalSeconds", &R::interval_seconds),
                         required_field("state", &R::state),
                         required_field("browserOpened", &R::browser_opened));
}

// The answer of cloud_work_session_event, always {"ok":true}.
struct CloudWorkSessionEventResult {
  bool ok = true;

  bool operator==(const CloudWorkSessionEventResult&) const = default;
};

constexpr auto describe_record(const CloudWorkSessionEventResult*) {
  using R = CloudWorkSessionEventResult;
  return record_table<R>("CloudWorkSessionEventResult", required_field("ok", &R::ok));
}

// The answer of cloud_work_session_sync and cloud_work_session_update.
struct CloudWorkSessionSyncResult {
  WorkSessionRecord work_session;       // workSession: as stored after the sync
  std::string backend_work_session_id;  // backendWorkSessionId
  bool idempotent = false;

  bool operator==(const CloudWorkSessionSyncResult&) const = default;
};

constexpr auto describe_record(const CloudWorkSessionSyncResult*) {
  using R = CloudWorkSessionSyncResult;
  return record_table<R>("CloudWorkSessionSyncResult",
                         required_field("workSession", &R::work_session),
                         required_field("backendWorkSessionId", &R::backend_work_session_id),
                         required_field("idempotent", &R::idempotent));
}

// The answer of cloud_operational_trace_emit. `trace` is the back end's trace record, passed
// on as it came: the page shows its values as text only.
struct CloudTraceEmitResult {
  bool ok = false;
  JsonValue trace;
  WorkSessionRecord work_session;  // workSession
  bool idempotent = false;

  bool operator==(const CloudTraceEmitResult&) const = default;
};

constexpr auto describe_record(const CloudTraceEmitResult*) {
  using R = CloudTraceEmitResult;
  return record_table<R>("CloudTraceEmitResult",
                         required_field("ok", &R::ok),
                         required_field("trace", &R::trace),
                         required_field("workSession", &R::work_session),
                         required_field("idempotent", &R::idempotent));
}

}  // namespace halvion
