#include "records/session_history_records.h"

#include "records/engine/record.h"

namespace halvion {

void serialize_session_command_output_summary(const SessionCommandOutputSummary& summary,
                                              std::string& out) {
  append_record_compact(out, summary);
}

void serialize_session_command_output_summary_pretty(const SessionCommandOutputSummary& summary,
                                                     std::string& out) {
  append_record_pretty(out, summary);
}

JsonValue serialize_session_command_output_summary_to_value(
    const SessionCommandOutputSummary& summary) {
  return record_to_value(summary);
}

void serialize_session_history_command_record(const SessionHistoryCommandRecord& command,
                                              std::string& out) {
  append_record_compact(out, command);
}

void serialize_session_history_command_record_pretty(const SessionHistoryCommandRecord& command,
                                                     std::string& out) {
  append_record_pretty(out, command);
}

JsonValue serialize_session_history_command_record_to_value(
    const SessionHistoryCommandRecord& command) {
  return record_to_value(command);
}

void serialize_session_history_record(const SessionHistoryRecord& history, std::string& out) {
  append_record_compact(out, history);
}

void serialize_session_history_record_pretty(const SessionHistoryRecord& history,
                                             std::string& out) {
  append_record_pretty(out, history);
}

JsonValue serialize_session_history_record_to_value(const SessionHistoryRecord& history) {
  return record_to_value(history);
}

std::string encode_session_history_record_list_json(
    const std::vector<SessionHistoryRecord>& histories) {
  return record_to_compact_json(histories);
}

Result<SessionCommandOutputSummary> read_session_command_output_summary_from_text(
    JsonTextInput& in) {
  return read_record_from_text<SessionCommandOutputSummary>(in);
}

Result<std::optional<SessionCommandOutputSummary>>
read_optional_session_command_output_summary_from_text(JsonTextInput& in) {
  return read_kind_from_text<std::optional<SessionCommandOutputSummary>>(in);
}

Result<SessionHistoryCommandRecord> read_session_history_command_record_from_text(
    JsonTextInput& in) {
  return read_record_from_text<SessionHistoryCommandRecord>(in);
}

Result<SessionHistoryRecord> read_session_history_record_from_text(JsonTextInput& in) {
  return read_record_from_text<SessionHistoryRecord>(in);
}

Result<std::vector<SessionHistoryCommandRecord>> read_session_history_commands_from_text(
    JsonTextInput& in) {
  return read_kind_from_text<std::vector<SessionHistoryCommandRecord>>(in);
}

Result<std::vector<SessionHistoryCommandRecord>>
read_session_history_command_record_list_from_text(JsonTextInput& in) {
  return read_session_history_commands_from_text(in);
}

Result<std::vector<SessionHistoryRecord>> read_session_history_record_list_from_text(
    JsonTextInput& in) {
  return read_kind_from_text<std::vector<SessionHistoryRecord>>(in);
}

Result<SessionCommandOutputSummary> parse_session_command_output_summary_json(
    std::string_view text) {
  return parse_record_text<SessionCommandOutputSummary>(text);
}

std::optional<SessionCommandOutputSummary> parse_timeline_output_summary_column(
    std::string_view column_text) {
  Result<SessionCommandOutputSummary> summary =
      parse_session_command_output_summary_json(column_text);
  if (!summary.ok()) return std::nullopt;
  return std::move(summary).value();
}

Result<SessionCommandOutputSummary> read_session_command_output_summary_from_value(
    const JsonObject& object) {
  return read_record_from_object<SessionCommandOutputSummary>(object);
}

Result<SessionCommandOutputSummary> read_session_command_output_summary_from_array(
    const JsonArray& elements) {
  return read_record_from_array<SessionCommandOutputSummary>(elements);
}

Result<SessionHistoryCommandRecord> read_session_history_command_record_from_value(
    const JsonObject& object) {
  return read_record_from_object<SessionHistoryCommandRecord>(object);
}

Result<SessionHistoryCommandRecord> read_session_history_command_record_from_array(
    const JsonArray& elements) {
  return read_record_from_array<SessionHistoryCommandRecord>(elements);
}

Result<std::vector<SessionHistoryCommandRecord>> read_session_history_command_record_list_from_value(
    const JsonArray& elements) {
  std::vector<SessionHistoryCommandRecord> commands;
  commands.reserve(elements.size());
  for (const JsonValue& element : elements) {
    ASSIGN_OR_RETURN(SessionHistoryCommandRecord command,
                     read_record_from_json_value<SessionHistoryCommandRecord>(element));
    commands.push_back(std::move(command));
  }
  return commands;
}

Result<SessionHistoryRecord> read_session_history_record_from_value(const JsonObject& object) {
  return read_record_from_object<SessionHistoryRecord>(object);
}

Result<SessionHistoryRecord> read_session_history_record_from_array(const JsonArray& elements) {
  return read_record_from_array<SessionHistoryRecord>(elements);
}

Result<SessionHistoryRecord> read_session_history_record_from_json_value(const JsonValue& value) {
  return read_record_from_json_value<SessionHistoryRecord>(value);
}

int match_session_history_command_record_field(std::string_view key) {
  return match_field(kRecordTable<SessionHistoryCommandRecord>, key);
}

int match_session_history_record_field(std::string_view key) {
  return match_field(kRecordTable<SessionHistoryRecord>, key);
}

}  // namespace halvion
