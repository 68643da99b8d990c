/*
 * Turns cloud replies into typed records by handing them to the record engine. Required keys,
 * aliases and the token check come from each reply type's describe_record table, so a change to
 * the accepted JSON belongs there. The context and workspace list arrive as parsed values, the
 * other replies as bodies.
 */
#include "records/cloud_replies.h"

#include <utility>

#include "records/engine/record.h"

namespace halvion {

Result<CloudInstallationContextResponse> read_cloud_installation_context_response_from_json_value(
    JsonValue&& reply) {
  // A named rvalue reference is an lvalue, so std::move is needed to pass ownership on.
  return read_record_from_owned_json_value<CloudInstallationContextResponse>(std::move(reply));
}

Result<CloudWorkspaceListResponse> read_cloud_workspace_list_response_from_json_value(
    JsonValue&& reply) {
  return read_record_from_owned_json_value<CloudWorkspaceListResponse>(std::move(reply));
}

Result<CloudAuthorizationCreateResponse> parse_cloud_authorization_create_response_json(
    std::string_view body) {
  return parse_record_text<CloudAuthorizationCreateResponse>(body);
}

Result<CloudAuthorizationExchangeStatus> parse_cloud_authorization_exchange_status_json(
    std::string_view body) {
  return parse_record_text<CloudAuthorizationExchangeStatus>(body);
}

Result<CloudCompleteInstallationResponse> parse_cloud_complete_installation_response_json(
    std::string_view body) {
  return parse_record_text<CloudCompleteInstallationResponse>(body);
}

Result<CloudCompleteInstallationResponse> parse_cloud_complete_installation_response_bytes(
    std::string_view body) {
  return parse_record_bytes<CloudCompleteInstallationResponse>(body);
}

}  // namespace halvion
