// Sample records for the engine's own tests. They copy the shape of a few real records
// (type names included, so the messages read as the real ones will) and cover every kind and
// input class: aliases, optional and defaulted fields, a defaulted gap in the array form,
// nested records, lists of records, a one-field record and a JSON-value field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/engine/record_table.h"
#include "records/json/json_value.h"

namespace halvion::sample {

// Tests fill this with braces in member order. Both texts have the same type, so swapping them
// would still compile.
struct StoredCredentialSecret {
  std::string username;
  std::string password;
  // A 16-bit unsigned value takes the unsigned branch of the writer once the optional is
  // unwrapped.
  std::optional<std::uint16_t> port;
  bool operator==(const StoredCredentialSecret&) const = default;
};

// The unnamed pointer parameter serves to pick the overload by record type. Its value cannot be
// read, so no object is needed.
constexpr auto describe_record(const StoredCredentialSecret*) {
  using R = StoredCredentialSecret;
  // The compact writer turns these keys into fixed texts of key length plus four: 12, 12 and 8
  // characters, 32 in all. They start at 0, 12 and 24, the first being {"username": with its
  // opening bracket.
  return record_table<R>("StoredCredentialSecret",
                         required_field("username", &R::username),
                         required_field("password", &R::password),
                         optional_field("port", &R::port));
}

// Three texts in a row, filled by position in the tests: {"u1", "e@x", "Ann"} relies on this
// member order.
struct CloudUserRecord {
  std::string id;
  std::string email;
  std::string display_name;
  bool operator==(const CloudUserRecord&) const = default;
};

constexpr auto describe_record(const CloudUserRecord*) {
  using R = CloudUserRecord;
  // Writers use field.key alone, so the alias display_name does not appear in output.
  return record_table<R>("CloudUserRecord",
                         required_field("id", &R::id),
                         required_field("email", &R::email),
                         defaulted_field("displayName", &R::display_name).with_alias("display_name"));
}

// Five members are optional, which lets one record show set and absent texts side by side.
struct CloudInstallationRecord {
  std::string id;
  std::optional<std::string> default_workspace_id;
  std::optional<std::string> default_workspace_name;
  std::string installation_label;
  std::string platform;
  std::optional<std::string> app_version;
  std::optional<std::string> revoked_at;
  std::optional<std::string> last_seen_at;
  bool operator==(const CloudInstallationRecord&) const = default;
};

constexpr auto describe_record(const CloudInstallationRecord*) {
  using R = CloudInstallationRecord;
  // Text output follows this order, and the value tree places the same fields at ranks 3, 1, 2, 4,
  // 6, 0, 7, 5: appVersion is first there and revokedAt last. Moving a field here changes the text
  // forms but not the tree.
  return record_table<R>(
      "CloudInstallationRecord",
      required_field("id", &R::id),
      defaulted_field("defaultWorkspaceId", &R::default_workspace_id).with_alias("default_workspace_id"),
      defaulted_field("defaultWorkspaceName", &R::default_workspace_name)
          .with_alias("default_workspace_name"),
      required_field("installationLabel", &R::installation_label).with_alias("installation_label"),
      required_field("platform", &R::platform),
      defaulted_field("appVersion", &R::app_version).with_alias("app_version"),
      defaulted_field("revokedAt", &R::revoked_at).with_alias("revoked_at"),
      defaulted_field("lastSeenAt", &R::last_seen_at).with_alias("last_seen_at"));
}

// Holds one record directly and one inside an optional, so the writer's recursion is tested both
// ways.
struct CloudInstallationSecret {
  std::string access_token;
  CloudInstallationRecord installation;
  // When set, the optional is unwrapped and written as an object at the same level. When unset,
  // null takes its place.
  std::optional<CloudUserRecord> user;
  bool operator==(const CloudInstallationSecret&) const = default;
};

constexpr auto describe_record(const CloudInstallationSecret*) {
  using R = CloudInstallationSecret;
  return record_table<R>("CloudInstallationSecret",
                         required_field("accessToken", &R::access_token),
                         required_field("installation", &R::installation),
                         defaulted_field("user", &R::user));
}

// The four flags are filled by position in the tests, so reordering them would change meanings
// without a compile error.
struct SessionCommandOutputSummary {
  std::int64_t output_lines = 0;
  std::int64_t output_bytes = 0;
  bool has_output = false;
  bool has_error = false;
  bool has_warning = false;
  bool truncated = false;
  bool operator==(const SessionCommandOutputSummary&) const = default;
};

// Written order comes from this table, not from the struct. The two agree here, and the expected
// texts in the writer tests depend on it.
constexpr auto describe_record(const SessionCommandOutputSummary*) {
  using R = SessionCommandOutputSummary;
  return record_table<R>("SessionCommandOutputSummary",
                         required_field("outputLines", &R::output_lines),
                         required_field("outputBytes", &R::output_bytes),
                         required_field("hasOutput", &R::has_output),
                         required_field("hasError", &R::has_error),
                         required_field("hasWarning", &R::has_warning),
                         required_field("truncated", &R::truncated));
}

// Every remaining kind in one record: u32, u64, f64, optional f64 and i64, a list of texts,
// a list of records, a JSON value, and a defaulted text with a stated default.
struct KindProbe {
  // Tests declare a plain KindProbe without braces. Without these initializers the three numbers
  // would hold indeterminate values.
  std::uint32_t count = 0;
  std::uint64_t total = 0;
  double ratio = 0;
  // Being optional lets a non-finite value, written as null, read back as absent.
  std::optional<double> confidence;
  std::optional<std::int64_t> revision;
  std::vector<std::string> tags;
  std::vector<SessionCommandOutputSummary> summaries;
  // Left untouched, this is JSON null.
  JsonValue payload;
  // Starts empty in C++. The "auto" belongs to the field declaration below, so a freshly built
  // probe is written with "mode": "".
  std::string mode;
  bool operator==(const KindProbe&) const = default;
};

constexpr auto describe_record(const KindProbe*) {
  using R = KindProbe;
  // In byte order these fields rank 1, 8, 4, 0, 5, 7, 6, 3, 2, which puts confidence first and
  // total last in the value tree.
  return record_table<R>("KindProbe",
                         required_field("count", &R::count),
                         required_field("total", &R::total),
                         required_field("ratio", &R::ratio),
                         optional_field("confidence", &R::confidence),
                         optional_field("revision", &R::revision),
                         defaulted_field("tags", &R::tags),
                         required_field("summaries", &R::summaries),
                         required_field("payload", &R::payload),
                         defaulted_field("mode", &R::mode, "auto"));
}

// With a single field the compact form has no comma: the 14 characters of {"backendUrl": come
// before the value and one closing bracket follows it.
struct CloudBackendConfigRequest {
  std::string backend_url;
  bool operator==(const CloudBackendConfigRequest&) const = default;
};

constexpr auto describe_record(const CloudBackendConfigRequest*) {
  using R = CloudBackendConfigRequest;
  return record_table<R>("CloudBackendConfigRequest", required_field("backendUrl", &R::backend_url));
}

struct CloudEmitTraceRequest {
  std::string work_session_id;
  std::optional<std::string> trace_id;
  std::optional<std::string> summary;
  bool operator==(const CloudEmitTraceRequest&) const = default;
};

constexpr auto describe_record(const CloudEmitTraceRequest*) {
  using R = CloudEmitTraceRequest;
  // No aliases are declared here, although the C++ names differ from the keys. The value tree
  // reverses this order: summary, traceId, workSessionId.
  return record_table<R>("CloudEmitTraceRequest",
                         required_field("workSessionId", &R::work_session_id),
                         optional_field("traceId", &R::trace_id),
                         optional_field("summary", &R::summary));
}

}  // namespace halvion::sample
