#include "records/cloud_records.h"

#include "base/unicode_text.h"
#include "records/engine/record.h"

namespace halvion {

namespace {

// Whether `text` holds a C0 control, DEL or a C1 control (U+0080 to U+009F, in UTF-8 the
// byte 0xC2 followed by 0x80 to 0x9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

Status check_installation_token(const std::string& token) {
  if (has_control_character(token)) {
    return make_error(
        "invalid value: access token with a control character, expected a token without "
        "control characters");
  }
  return ok_status();
}

Status check_offered_installation_token(const std::string& token) {
  if (trim_unicode_whitespace(token).empty()) return ok_status();
  return check_installation_token(token);
}

void serialize_cloud_installation_record(const CloudInstallationRecord& installation,
                                         std::string& out) {
  append_record_compact(out, installation);
}

void serialize_cloud_user_record(const CloudUserRecord& user, std::string& out) {
  append_record_compact(out, user);
}

void serialize_cloud_workspace_record(const CloudWorkspaceRecord& workspace, std::string& out) {
  append_record_compact(out, workspace);
}

std::string serialize_cloud_installation_secret(const CloudInstallationSecret& secret) {
  return record_to_compact_json(secret);
}

Result<CloudInstallationRecord> read_cloud_installation_record_from_text(JsonTextInput& in) {
  return read_record_from_text<CloudInstallationRecord>(in);
}

Result<CloudUserRecord> read_cloud_user_record_from_text(JsonTextInput& in) {
  return read_record_from_text<CloudUserRecord>(in);
}

Result<CloudInstallationRecord> read_cloud_installation_record_from_bytes(JsonTextInput& in) {
  return read_record_from_text<CloudInstallationRecord>(in);
}

Result<CloudUserRecord> read_cloud_user_record_from_bytes(JsonTextInput& in) {
  return read_record_from_text<CloudUserRecord>(in);
}

Result<std::optional<CloudUserRecord>> read_optional_cloud_user_record_from_bytes(
    JsonTextInput& in) {
  return read_kind_from_text<std::optional<CloudUserRecord>>(in);
}

Result<CloudInstallationSecret> read_cloud_installation_secret_from_bytes(JsonTextInput& in) {
  return read_record_from_text<CloudInstallationSecret>(in);
}

Result<CloudInstallationSecret> parse_cloud_installation_secret_bytes(std::string_view bytes) {
  return parse_record_bytes<CloudInstallationSecret>(bytes);
}

Result<CloudInstallationRecord> read_cloud_installation_record_from_json_value(
    const JsonValue& value) {
  return read_record_from_json_value<CloudInstallationRecord>(value);
}

Result<CloudInstallationRecord> read_cloud_installation_record_from_value(const JsonObject& object) {
  return read_record_from_object<CloudInstallationRecord>(object);
}

Result<CloudInstallationRecord> read_cloud_installation_record_from_array(const JsonArray& elements) {
  return read_record_from_array<CloudInstallationRecord>(elements);
}

Result<CloudUserRecord> read_cloud_user_record_from_json_value(const JsonValue& value) {
  return read_record_from_json_value<CloudUserRecord>(value);
}

Result<CloudUserRecord> read_cloud_user_record_from_value(const JsonObject& object) {
  return read_record_from_object<CloudUserRecord>(object);
}

Result<CloudUserRecord> read_cloud_user_record_from_array(const JsonArray& elements) {
  return read_record_from_array<CloudUserRecord>(elements);
}

Result<CloudWorkspaceRecord> read_cloud_workspace_record_from_json_value(const JsonValue& value) {
  return read_record_from_json_value<CloudWorkspaceRecord>(value);
}

Result<CloudWorkspaceRecord> read_cloud_workspace_record_from_value(const JsonObject& object) {
  return read_record_from_object<CloudWorkspaceRecord>(object);
}

Result<CloudWorkspaceRecord> read_cloud_workspace_record_from_array(const JsonArray& elements) {
  return read_record_from_array<CloudWorkspaceRecord>(elements);
}

Result<std::vector<CloudWorkspaceRecord>> read_cloud_workspace_record_list_from_value(
    const JsonArray& elements) {
  std::vector<CloudWorkspaceRecord> workspaces;
  workspaces.reserve(elements.size());
  for (const JsonValue& element : elements) {
    ASSIGN_OR_RETURN(CloudWorkspaceRecord workspace,
                     read_cloud_workspace_record_from_json_value(element));
    workspaces.push_back(std::move(workspace));
  }
  return workspaces;
}

int match_cloud_installation_record_field(std::string_view key) {
  return match_field(kRecordTable<CloudInstallationRecord>, key);
}

int match_cloud_user_record_field(std::string_view key) {
  return match_field(kRecordTable<CloudUserRecord>, key);
}

int match_cloud_workspace_record_field(std::string_view key) {
  return match_field(kRecordTable<CloudWorkspaceRecord>, key);
}

}  // namespace halvion
