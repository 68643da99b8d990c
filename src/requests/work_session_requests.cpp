/*
 * Gives the two Work Session requests plain, non-template entry points for the shapes their input
 * can have, each handing over to the generic record reader for that request type.
 */
#include "requests/work_session_requests.h"

#include "records/engine/record.h"

namespace halvion {

// Takes either form, object or array, and refuses other kinds such as null with a message that
// names the struct. The two readers below serve callers that already hold one form.
Result<WorkSessionCreateRequest> read_work_session_create_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<WorkSessionCreateRequest>(value);
}

Result<WorkSessionCreateRequest> read_work_session_create_request_from_value(
    const JsonObject& object) {
  return read_record_from_object<WorkSessionCreateRequest>(object);
}

Result<WorkSessionCreateRequest> read_work_session_create_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<WorkSessionCreateRequest>(elements);
}

Result<WorkSessionListRequest> read_work_session_list_request_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<WorkSessionListRequest>(value);
}

Result<WorkSessionListRequest> read_work_session_list_request_from_value(const JsonObject& object) {
  return read_record_from_object<WorkSessionListRequest>(object);
}

Result<WorkSessionListRequest> read_work_session_list_request_from_array(
    const JsonArray& elements) {
  return read_record_from_array<WorkSessionListRequest>(elements);
}

}  // namespace halvion
