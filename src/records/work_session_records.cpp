/*
 * Binds WorkSessionRecord to the shared record engine, so that writing, reading and key lookup all
 * follow one field table. Most functions only forward; the map reader instead drives the engine's
 * TextReader itself and goes straight to the object members.
 */
#include "records/work_session_records.h"

#include "records/engine/record.h"

namespace halvion {

void serialize_work_session_record(const WorkSessionRecord& session, std::string& out) {
  append_record_compact(out, session);
}

void serialize_work_session_record_pretty(const WorkSessionRecord& session, std::string& out) {
  append_record_pretty(out, session);
}

JsonValue serialize_work_session_record_to_value(const WorkSessionRecord& session) {
  return record_to_value(session);
}

std::string encode_work_session_record_json(const WorkSessionRecord& session) {
  return record_to_compact_json(session);
}

std::string encode_work_session_record_list_json(const std::vector<WorkSessionRecord>& sessions) {
  return record_to_compact_json(sessions);
}

Result<WorkSessionRecord> read_work_session_record_from_text(JsonTextInput& in) {
  return read_record_from_text<WorkSessionRecord>(in);
}

Result<WorkSessionRecord> read_work_session_record_map_from_text(JsonTextInput& in) {
  record_text_detail::TextReader reader{in, {}, false};
  WorkSessionRecord session;
  if (!record_text_detail::read_object_members(reader, session)) {
    // As the whole-record reader does: the closing check moves the position at which a
    // missing or repeated key is reported.
    in.close_object();
    // Runs after close_object, which may move the position, and before the error is moved out, so
    // the returned message carries the settled position. Members read before the fault are dropped
    // with the local session.
    reader.settle_position();
    return make_error(std::move(reader.error));
  }
  return session;
}

int match_work_session_record_field(std::string_view key) {
  return match_field(kRecordTable<WorkSessionRecord>, key);
}

}  // namespace halvion
