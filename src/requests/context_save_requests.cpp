/*
 * Reads the two context save requests from parsed JSON, handing each call to the shared record
 * engine. Either request can come as a value of unknown kind, as an object matched by key, or as
 * an array matched by position. What is accepted follows from the describe_record tables, and a
 * refusal comes back in the Result.
 */
#include "requests/context_save_requests.h"

#include "records/engine/record.h"

namespace halvion {

Result<TroubleshootingContextSaveRequest> read_troubleshooting_context_save_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<TroubleshootingContextSaveRequest>(value);
}

Result<TroubleshootingContextSaveRequest> read_troubleshooting_context_save_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<TroubleshootingContextSaveRequest>(object);
}

// Position alone decides the field, so reordering the describe_record table changes what the same
// array means.
Result<TroubleshootingContextSaveRequest> read_troubleshooting_context_save_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<TroubleshootingContextSaveRequest>(elements);
}

Result<ProvisioningContextSaveRequest> read_provisioning_context_save_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<ProvisioningContextSaveRequest>(value);
}

Result<ProvisioningContextSaveRequest> read_provisioning_context_save_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<ProvisioningContextSaveRequest>(object);
}

// Nine texts are needed here, against six for the troubleshooting form.
Result<ProvisioningContextSaveRequest> read_provisioning_context_save_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<ProvisioningContextSaveRequest>(elements);
}

}  // namespace halvion
