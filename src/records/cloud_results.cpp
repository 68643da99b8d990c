/*
 * Writes the answers of the cloud commands as compact JSON text, with keys and order taken from
 * each record's describe_record table.
 */
#include "records/cloud_results.h"

#include "records/engine/record.h"

namespace halvion {

// The installation and the user are declared as required fields, so their keys do not depend on a
// value being there.
std::string encode_cloud_installation_status_json(const CloudInstallationStatus& status) {
  return record_to_compact_json(status);
}

std::string encode_cloud_authorization_start_result_json(const CloudAuthorizationStartResult& result) {
  return record_to_compact_json(result);
}

std::string encode_cloud_work_session_event_result_json(const CloudWorkSessionEventResult& result) {
  return record_to_compact_json(result);
}

std::string encode_cloud_work_session_sync_result_json(const CloudWorkSessionSyncResult& result) {
  return record_to_compact_json(result);
}

std::string encode_cloud_trace_emit_result_json(const CloudTraceEmitResult& result) {
  return record_to_compact_json(result);
}

}  // namespace halvion
