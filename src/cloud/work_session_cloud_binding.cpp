/*
 * Settles which workspace a sync goes to and builds the title, bodies and path its requests need,
 * from the records passed in alone. The resolver picks the id first, checks it against the trace
 * lock and only then looks for a name, because the name depends on the id. Both request bodies
 * start from one shared set of members. The reply readers accept any JSON value and give none or
 * false for a shape they do not expect.
 */
#include "cloud/work_session_cloud_binding.h"

#include <utility>

#include "base/unicode_text.h"

namespace halvion {
namespace {

// A requested text trimmed, or none when it was not given or is blank.
std::optional<std::string> given_text(const std::optional<std::string>& requested) {
  if (!requested) return std::nullopt;
  std::string_view trimmed = trim_unicode_whitespace(*requested);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool equals(const std::optional<std::string>& stored, const std::string& id) {
  return stored && *stored == id;
}

// A name stored for this same id wins over the requested one, then comes the installation's name
// for the id, and last the id itself. With default "ws-d" named "Def", the id "ws-x" and no
// requested name, the result is "ws-x", since "Def" belongs to another workspace.
std::string workspace_name(const WorkSessionRecord& record,
                           const CloudInstallationRecord& installation, const std::string& id,
                           std::optional<std::string> given) {
  if (equals(record.cloud_workspace_id, id) && record.cloud_workspace_name) {
    return *record.cloud_workspace_name;
  }
  if (given) return std::move(*given);
  if (equals(installation.default_workspace_id, id) && installation.default_workspace_name) {
    return *installation.default_workspace_name;
  }
  return id;
}

}  // namespace

Result<CloudWorkspaceBinding> work_session_resolve_cloud_binding(
    const WorkSessionRecord& record, const CloudInstallationRecord& installation,
    const std::optional<std::string>& requested_id,
    const std::optional<std::string>& requested_name) {
  std::optional<std::string> id = given_text(requested_id);
  // Only the requested id is trimmed; a stored or default id is used, and later compared, exactly
  // as it stands.
  if (!id) id = record.cloud_workspace_id;
  if (!id) id = installation.default_workspace_id;
  if (!id) return make_error(kSelectWorkspaceFirst);
  if (record.last_cloud_trace_id) {
    // With neither a stored nor a default id there is nothing to compare against, and the
    // requested workspace passes despite the trace.
    const std::optional<std::string>& bound = record.cloud_workspace_id
                                                  ? record.cloud_workspace_id
                                                  : installation.default_workspace_id;
    if (bound && *bound != *id) return make_error(kWorkspaceLockedByTrace);
  }
  CloudWorkspaceBinding binding;
  // The name is looked up by the id, so this must run before the id is moved out.
  binding.name = workspace_name(record, installation, *id, given_text(requested_name));
  binding.id = std::move(*id);
  return binding;
}

std::string work_session_cloud_title(const WorkSessionRecord& record) {
  if (trim_unicode_whitespace(record.customer).empty()) return record.reference;
  return record.reference + " - " + record.customer;
}

std::string_view cloud_work_session_status_name(std::string_view status) {
  if (status == "Paused") return "paused";
  if (status == "Completed" || status == "Archived") return "completed";
  return "active";
}

std::optional<std::string> cloud_work_session_reply_id(const JsonValue& reply) {
  if (!reply.is_object()) return std::nullopt;
  const JsonObject& top = reply.as_object();
  const JsonValue* chosen = top.find("id");
  if (const JsonValue* nested = top.find("work_session"); nested && nested->is_object()) {
    // A nested id replaces the top-level one whatever its type:
    // {"work_session":{"id":7},"id":"cws-top"} gives none, not "cws-top".
    if (const JsonValue* nested_id = nested->as_object().find("id")) chosen = nested_id;
  }
  if (chosen == nullptr || !chosen->is_string()) return std::nullopt;
  return chosen->as_string();
}

bool cloud_work_session_reply_idempotent(const JsonValue& reply) {
  if (!reply.is_object()) return false;
  const JsonValue* idempotent = reply.as_object().find("idempotent");
  return idempotent != nullptr && idempotent->is_bool() && idempotent->as_bool();
}

namespace {

// The members both bodies share; `summary` is each body's own.
JsonObject common_body(const WorkSessionRecord& record, JsonValue summary) {
  JsonObject body;
  body.set("status", cloud_work_session_status_name(record.status));
  body.set("summary", std::move(summary));
  body.set("sync_enabled", true);
  body.set("title", work_session_cloud_title(record));
  return body;
}

}  // namespace

JsonValue work_session_sync_body(const WorkSessionRecord& record, std::string_view workspace_id) {
  std::string_view objective = trim_unicode_whitespace(record.objective);
  JsonObject body =
      common_body(record, objective.empty() ? JsonValue() : JsonValue(objective));
  // The object keeps its keys in byte order, so this member is written first although it is set
  // after the shared ones.
  body.set("desktop_work_session_id", record.id);
  body.set("type", record.session_type);
  body.set("workspace_id", workspace_id);
  return body;
}

JsonValue work_session_update_body(const WorkSessionRecord& record) {
  return common_body(record, JsonValue(record.objective));
}

std::string percent_encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The bytes are read as unsigned so that one above 0x7F gives a valid index into kHex: 0xC3
  // splits into 12 and 3 and becomes "%C3".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                            c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string cloud_work_session_path(std::string_view backend_id) {
  // A slash inside the id becomes "%2F", so the id cannot add a path segment of its own.
  return "/api/v1/work-sessions/" + percent_encode_path_segment(backend_id);
}

}  // namespace halvion
