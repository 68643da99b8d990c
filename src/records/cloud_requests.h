// The request records of the four cloud commands that take one (argument `request`), read
// from the page's JSON value in object or array form. They have no aliases: `backend_url`
// and the like are keys these records do not have. The readers test presence and kind only;
// the commands judge the texts (a usable URL, a label's length, a non-empty code).
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"

namespace halvion {

// Argument of cloud_config_set: the back-end base URL the user entered.
struct CloudBackendConfigRequest {
  std::string backend_url;  // backendUrl

  bool operator==(const CloudBackendConfigRequest&) const = default;
};

constexpr auto describe_record(const CloudBackendConfigRequest*) {
  using R = CloudBackendConfigRequest;
  return record_table<R>("CloudBackendConfigRequest", required_field("backendUrl", &R::backend_url));
}

// Argument of cloud_installation_authorization_start.
struct CloudAuthorizationStartRequest {
  std::string installation_label;  // installationLabel

  bool operator==(const CloudAuthorizationStartRequest&) const = default;
};

constexpr auto describe_record(const CloudAuthorizationStartRequest*) {
  using R = CloudAuthorizationStartRequest;
  return record_table<R>("CloudAuthorizationStartRequest",
                         required_field("installationLabel", &R::installation_label));
}

// Argument of cloud_installation_pair.
struct CloudPairInstallationRequest {
  std::string authorization_code;  // authorizationCode

  bool operator==(const CloudPairInstallationRequest&) const = default;
};

constexpr auto describe_record(const CloudPairInstallationRequest*) {
  using R = CloudPairInstallationRequest;
  return record_table<R>("CloudPairInstallationRequest",
                         required_field("authorizationCode", &R::authorization_code));
}

// Argument of cloud_operational_trace_emit. The array form needs all three elements.
struct CloudEmitTraceRequest {
  std::string work_session_id;         // workSessionId
  std::optional<std::string> trace_id;  // traceId: the trace last published, or none
  std::optional<std::string> summary;   // the page's summary text of the Work Session

  bool operator==(const CloudEmitTraceRequest&) const = default;
};

constexpr auto describe_record(const CloudEmitTraceRequest*) {
  using R = CloudEmitTraceRequest;
  return record_table<R>("CloudEmitTraceRequest",
                         required_field("workSessionId", &R::work_session_id),
                         optional_field("traceId", &R::trace_id),
                         optional_field("summary", &R::summary));
}

}  // namespace halvion
