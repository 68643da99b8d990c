/*
 * Forwards each device call to the shared record engine, whose output and parsing both follow the
 * field table in describe_record, so the key names and their order are set there and not here.
 */
#include "records/work_session_link_records.h"

#include "records/engine/record.h"

namespace halvion {

void serialize_work_session_linked_device(const WorkSessionLinkedDevice& device, std::string& out) {
  append_record_compact(out, device);
}

void serialize_work_session_linked_device_pretty(const WorkSessionLinkedDevice& device,
                                                 std::string& out) {
  append_record_pretty(out, device);
}

JsonValue serialize_work_session_linked_device_to_value(const WorkSessionLinkedDevice& device) {
  return record_to_value(device);
}

Result<WorkSessionLinkedDevice> read_work_session_linked_device_from_text(JsonTextInput& in) {
  return read_record_from_text<WorkSessionLinkedDevice>(in);
}

Result<std::vector<WorkSessionLinkedDevice>> read_work_session_linked_device_list_from_text(
    JsonTextInput& in) {
  // Asking for the vector type makes the text one list, with its elements read through the device
  // table.
  return read_kind_from_text<std::vector<WorkSessionLinkedDevice>>(in);
}

}  // namespace halvion
