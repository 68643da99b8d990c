/*
 * Gives the two context records functions of their own for writing, reading and key lookup, each a
 * call of the record engine with the type filled in. Keys, member order and required members come
 * from the describe_record tables, so a changed member needs no edit here. Text is written compact
 * or pretty, or a value tree is built whose keys are sorted.
 */
#include "records/work_session_context_records.h"

#include "records/engine/record.h"

namespace halvion {

std::string encode_troubleshooting_context_record_json(const TroubleshootingContextRecord& context) {
  return record_to_compact_json(context);
}

std::string encode_provisioning_context_record_json(const ProvisioningContextRecord& context) {
  return record_to_compact_json(context);
}

void serialize_troubleshooting_context_record_pretty(const TroubleshootingContextRecord& context,
                                                     std::string& out) {
  append_record_pretty(out, context);
}

JsonValue serialize_troubleshooting_context_record_to_value(
    const TroubleshootingContextRecord& context) {
  return record_to_value(context);
}

void serialize_provisioning_context_record_pretty(const ProvisioningContextRecord& context,
                                                  std::string& out) {
  append_record_pretty(out, context);
}

JsonValue serialize_provisioning_context_record_to_value(const ProvisioningContextRecord& context) {
  return record_to_value(context);
}

Result<TroubleshootingContextRecord> read_troubleshooting_context_record_from_text(
    JsonTextInput& in) {
  return read_record_from_text<TroubleshootingContextRecord>(in);
}

// The JSON word null gives an ok Result with an empty optional; other input is read as a record,
// so a 7 fails with the record's message.
Result<std::optional<TroubleshootingContextRecord>>
read_optional_troubleshooting_context_record_from_text(JsonTextInput& in) {
  return read_kind_from_text<std::optional<TroubleshootingContextRecord>>(in);
}

Result<ProvisioningContextRecord> read_provisioning_context_record_from_text(JsonTextInput& in) {
  return read_record_from_text<ProvisioningContextRecord>(in);
}

Result<std::optional<ProvisioningContextRecord>>
read_optional_provisioning_context_record_from_text(JsonTextInput& in) {
  return read_kind_from_text<std::optional<ProvisioningContextRecord>>(in);
}

// Returns the key's place in the table from 0, or -1 if it is not there: "updatedAt" gives 6,
// "UpdatedAt" gives -1.
int match_troubleshooting_context_record_field(std::string_view key) {
  return match_field(kRecordTable<TroubleshootingContextRecord>, key);
}

int match_provisioning_context_record_field(std::string_view key) {
  return match_field(kRecordTable<ProvisioningContextRecord>, key);
}

}  // namespace halvion
