/*
 * Assembles the request body of a trace publication and settles the id and creation time that go
 * into it. The body is written front to back into one string: nested writers share that buffer,
 * small members are built as JSON values first, and the large observed section is appended
 * directly. Because the text is never sorted afterwards, the order of the calls is the order of
 * the keys. Id creation is the one step that can fail, and it reports this through its result
 * before a body exists.
 */
#include "cloud/operational_trace_document.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/unicode_text.h"
#include "cloud/operational_trace_derived_data.h"
#include "cloud/operational_trace_observed_data.h"
#include "cloud/trace_object.h"
#include "records/json/json_value.h"
#include "records/json/json_value_writer.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

constexpr char kScope[] = "single_work_session";

// Fills the array completely or returns an error, so a caller never goes on with a partly random
// id.
Status fill_random(std::array<std::uint8_t, 16>& bytes) {
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked, so each turn requests only the rest: after 10 of
  // 16 bytes, the next call starts at offset 10 and asks for 6.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A signal that interrupts the call is no failure; filled is unchanged, so the same request
      // is repeated.
      if (errno == EINTR) continue;
      return make_error(std::string("Could not generate an Operational Trace id: ") +
                        std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return ok_status();
}

// Keeps the back end's session id and the desktop's own id side by side, since they come from
// different sources: the first from the parts, the second from the package. The redaction policy
// is fixed text; the masking itself is done where the observed and derived sections are built.
JsonValue provenance(const OperationalTraceParts& parts, const WorkSessionExportPackage& package) {
  return JsonValue(JsonObject::from_members({
      {"backend_work_session_id", parts.backend_work_session_id},
      {"capture_method", "user_triggered_operational_trace_emit"},
      {"desktop_export_schema_version",
       JsonValue(static_cast<std::uint64_t>(package.schema_version))},
      {"desktop_exported_at", package.exported_at},
      {"desktop_work_session_id", package.work_session.id},
      {"redaction_policy", JsonValue(JsonObject::from_members({
                               {"credentials_included", false},
                               {"mode", "automatic_sensitive_text_redaction"},
                               {"secret_values_included", false},
                           }))},
      {"scope", kScope},
      {"source_application", "halvion-desktop"},
  }));
}

}  // namespace

std::string normalize_trace_timestamp(std::string_view value, std::string_view fallback) {
  const std::string_view trimmed = trim_unicode_whitespace(value);
  // The fallback is returned as given, without trimming or conversion, so it must already be in
  // the wanted form.
  if (trimmed.empty()) return std::string(fallback);
  std::string out(trimmed);
  // Any capital T ends the conversion, so no second zone mark is added to a value that already has
  // one.
  if (out.find('T') != std::string::npos) return out;
  for (char& c : out) {
    if (c == ' ') c = 'T';
  }
  // The Z declares UTC, which is what SQLite's CURRENT_TIMESTAMP yields. The text "a b" would come
  // out as "aTbZ".
  out.push_back('Z');
  return out;
}

Result<std::string> new_trace_uuid() {
  std::array<std::uint8_t, 16> bytes{};
  RETURN_IF_ERROR(fill_random(bytes));
  // Keeps the low four bits and forces the high four to 4: 0xAB becomes 0x0B, then 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits and forces the top two to binary 10: 0xFF becomes 0x3F, then 0xBF. The
  // first digit of this byte is therefore 8, 9, a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
    // hyphens fill the 36 reserved characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

Result<std::string> settle_trace_id(const std::optional<std::string>& requested) {
  // A supplied id is not checked for UUID form, and this path cannot fail because the random
  // source is not used.
  if (requested && !trim_unicode_whitespace(*requested).empty()) return *requested;
  return new_trace_uuid();
}

std::string operational_trace_body_text(const OperationalTraceParts& parts,
                                        const WorkSessionExportPackage& package) {
  std::string out = make_json_buffer();
  // Both writers append to the same string, so the inner object must be ended before the outer one
  // takes its next key. A new member has to be inserted at its sorted place by hand.
  JsonContainerWriter body(out, JsonLayout::compact, 0, JsonContainer::object);
  body.key("trace");
  JsonContainerWriter trace(out, JsonLayout::compact, 0, JsonContainer::object);
  trace.key("author");
  append_json_value(out, TraceObject().add("type", "user").done());
  trace.key("contributors");
  append_json_value(out, JsonValue(JsonArray{}));
  trace.key("created_at");
  append_json_string(out, parts.created_at);
  trace.key("derived_data");
  append_json_value(out, operational_trace_derived_data(package, parts.summary));
  trace.key("emitted_at");
  append_json_string(out, parts.emitted_at);
  trace.key("integrity");
  append_json_value(out, JsonValue(JsonObject{}));
  trace.key("observed_data");
  append_operational_trace_observed_data(out, package);
  trace.key("owner");
  append_json_value(out, TraceObject()
                             .add("type", "workspace")
                             .add("workspace_id", parts.workspace.id)
                             .done());
  trace.key("parent_trace_id");
  append_json_null(out);
  trace.key("provenance");
  append_json_value(out, provenance(parts, package));
  trace.key("root_trace_id");
  // The root is the trace's own id, in keeping with the null parent above: each trace written here
  // stands at the start of its own chain.
  append_json_string(out, parts.trace_id);
  trace.key("schema_version");
  append_json_string(out, kOperationalTraceSchema);
  trace.key("trace_id");
  append_json_string(out, parts.trace_id);
  trace.key("workspace");
  append_json_value(out, TraceObject()
                             .add("id", parts.workspace.id)
                             .add("name", parts.workspace.name)
                             .done());
  trace.end();
  body.key("work_session_id");
  append_json_string(out, parts.backend_work_session_id);
  body.key("workspace_id");
  append_json_string(out, parts.workspace.id);
  body.end();
  return out;
}

}  // namespace halvion
