// The replies of the cloud back end, as the cloud link reads them: the installation context
// and the workspace list from a JSON value (the reply body parsed first), the authorization
// replies and the completion reply straight from the body's text or bytes. The readers test
// presence and JSON kind only; what a command requires of `ok`, `status` or the token comes
// after the read, in the command. One exception: a token with a control character is refused
// by the reader itself, unless it is blank (see check_offered_installation_token).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/cloud_records.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

// Reply of GET "/api/v1/installation/context"; all three required, no aliases.
struct CloudInstallationContextResponse {
  bool ok = false;
  CloudUserRecord user;
  CloudInstallationRecord installation;

  bool operator==(const CloudInstallationContextResponse&) const = default;
};

constexpr auto describe_record(const CloudInstallationContextResponse*) {
  using R = CloudInstallationContextResponse;
  return record_table<R>("CloudInstallationContextResponse",
                         required_field("ok", &R::ok),
                         required_field("user", &R::user),
                         required_field("installation", &R::installation));
}

// Reply of GET "/api/v1/installation/workspaces", passed on to the page with camelCase keys.
// A left-out `workspaces` is the empty list; null there is refused.
struct CloudWorkspaceListResponse {
  bool ok = false;
  std::optional<std::string> default_workspace_id;  // defaultWorkspaceId
  std::vector<CloudWorkspaceRecord> workspaces;

  bool operator==(const CloudWorkspaceListResponse&) const = default;
};

constexpr auto describe_record(const CloudWorkspaceListResponse*) {
  using R = CloudWorkspaceListResponse;
  return record_table<R>(
      "CloudWorkspaceListResponse",
      required_field("ok", &R::ok),
      defaulted_field("defaultWorkspaceId", &R::default_workspace_id)
          .with_alias("default_workspace_id"),
      defaulted_field("workspaces", &R::workspaces));
}

// Reply of POST "/api/v1/terminal-authorizations". Its keys are snake_case and have no
// camelCase form: `requestId` is a key this record does not have.
struct CloudAuthorizationCreateResponse {
  bool ok = false;
  std::string request_id;
  std::string device_code;
  std::string verification_uri_complete;
  std::uint64_t interval_seconds = 0;

  bool operator==(const CloudAuthorizationCreateResponse&) const = default;
};

constexpr auto describe_record(const CloudAuthorizationCreateResponse*) {
  using R = CloudAuthorizationCreateResponse;
  return record_table<R>("CloudAuthorizationCreateResponse",
                         required_field("ok", &R::ok),
                         required_field("request_id", &R::request_id),
                         required_field("device_code", &R::device_code),
                         required_field("verification_uri_complete", &R::verification_uri_complete),
                         required_field("interval_seconds", &R::interval_seconds));
}

// The exchange reply with status 202, while the user has not yet approved.
struct CloudAuthorizationExchangeStatus {
  bool ok = false;
  std::string status;

  bool operator==(const CloudAuthorizationExchangeStatus&) const = default;
};

constexpr auto describe_record(const CloudAuthorizationExchangeStatus*) {
  using R = CloudAuthorizationExchangeStatus;
  return record_table<R>("CloudAuthorizationExchangeStatus",
                         required_field("ok", &R::ok),
                         required_field("status", &R::status));
}

// The reply that carries a new installation token: the approved exchange and the pairing.
// All four required; the token is also accepted as `access_token`.
struct CloudCompleteInstallationResponse {
  bool ok = false;
  std::string access_token;  // accessToken
  CloudInstallationRecord installation;
  CloudUserRecord user;

  bool operator==(const CloudCompleteInstallationResponse&) const = default;
};

constexpr auto describe_record(const CloudCompleteInstallationResponse*) {
  using R = CloudCompleteInstallationResponse;
  return record_table<R>("CloudCompleteInstallationResponse",
                         required_field("ok", &R::ok),
                         required_field("accessToken", &R::access_token)
                             .with_alias("access_token")
                             .with_check(&check_offered_installation_token),
                         required_field("installation", &R::installation),
                         required_field("user", &R::user));
}

// --- From a JSON value (the reply is consumed) -------------------------------------------------

Result<CloudInstallationContextResponse> read_cloud_installation_context_response_from_json_value(
    JsonValue&& reply);
Result<CloudWorkspaceListResponse> read_cloud_workspace_list_response_from_json_value(
    JsonValue&& reply);

// --- From text and bytes (whole reply bodies; only blanks may follow the record) --------------

Result<CloudAuthorizationCreateResponse> parse_cloud_authorization_create_response_json(
    std::string_view body);
Result<CloudAuthorizationExchangeStatus> parse_cloud_authorization_exchange_status_json(
    std::string_view body);
Result<CloudCompleteInstallationResponse> parse_cloud_complete_installation_response_json(
    std::string_view body);
// The same, with every text checked for UTF-8.
Result<CloudCompleteInstallationResponse> parse_cloud_complete_installation_response_bytes(
    std::string_view body);

}  // namespace halvion
