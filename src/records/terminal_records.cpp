/*
 * Writes the terminal records as compact JSON by handing each one to the record engine, which
 * takes keys and their order from the describe_record tables; two functions write into the
 * caller's string, three return a new one.
 */
#include "records/terminal_records.h"

#include "records/engine/record.h"

namespace halvion {

void serialize_terminal_output_event(const TerminalOutputEvent& event, std::string& out) {
  append_record_compact(out, event);
}

std::string encode_terminal_output_event_json(const TerminalOutputEvent& event) {
  return record_to_compact_json(event);
}

void serialize_terminal_message_event(const TerminalMessageEvent& event, std::string& out) {
  append_record_compact(out, event);
}

std::string encode_terminal_message_event_json(const TerminalMessageEvent& event) {
  return record_to_compact_json(event);
}

std::string encode_ssh_device_host_key_status_json(const SshDeviceHostKeyStatus& status) {
  return record_to_compact_json(status);
}

}  // namespace halvion
