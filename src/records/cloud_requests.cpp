/*
 * Turns JSON that is already parsed into one of four request records, or into an error. Each
 * function only picks the record type for a generic reader of the record engine; the accepted
 * keys, their kinds and their order come from that type's describe_record table. Changing a table
 * therefore changes the object and the array form together, with no edit here.
 */
#include "records/cloud_requests.h"

#include "records/engine/record.h"

namespace halvion {

// Takes a value of whatever kind and refuses one that is neither object nor array, such as null;
// the two functions after it start from a known kind.
Result<CloudBackendConfigRequest> read_cloud_backend_config_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<CloudBackendConfigRequest>(value);
}

Result<CloudBackendConfigRequest> read_cloud_backend_config_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<CloudBackendConfigRequest>(object);
}

Result<CloudBackendConfigRequest> read_cloud_backend_config_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<CloudBackendConfigRequest>(elements);
}

Result<CloudAuthorizationStartRequest> read_cloud_authorization_start_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<CloudAuthorizationStartRequest>(value);
}

Result<CloudAuthorizationStartRequest> read_cloud_authorization_start_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<CloudAuthorizationStartRequest>(object);
}

Result<CloudAuthorizationStartRequest> read_cloud_authorization_start_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<CloudAuthorizationStartRequest>(elements);
}

// A code sent as a number is refused, not turned into text.
Result<CloudPairInstallationRequest> read_cloud_pair_installation_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<CloudPairInstallationRequest>(value);
}

Result<CloudPairInstallationRequest> read_cloud_pair_installation_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<CloudPairInstallationRequest>(object);
}

Result<CloudPairInstallationRequest> read_cloud_pair_installation_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<CloudPairInstallationRequest>(elements);
}

Result<CloudEmitTraceRequest> read_cloud_emit_trace_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<CloudEmitTraceRequest>(value);
}

Result<CloudEmitTraceRequest> read_cloud_emit_trace_request_from_value(const JsonObject& object) {
  return read_record_from_object<CloudEmitTraceRequest>(object);
}

// Elements are matched by position: work session id, trace id, summary. Reordering the table would
// silently swap the last two, which have the same type.
Result<CloudEmitTraceRequest> read_cloud_emit_trace_request_from_array(const JsonArray& elements) {
  return read_record_from_array<CloudEmitTraceRequest>(elements);
}

}  // namespace halvion
