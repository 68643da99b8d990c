/*
 * Builds the derived section by counting records in the export package and passing the summary
 * through a redactor made from that same package. Apart from the counts and the summary, only the
 * troubleshooting plan's readiness depends on the package; the other readiness flags and the
 * contract are constants. The result is a JSON value tree, which the document writer places under
 * the trace's derived data.
 */
#include "cloud/operational_trace_derived_data.h"

#include <cstdint>

#include "cloud/password_prompt.h"
#include "cloud/sensitive_text_redaction.h"

namespace halvion {
namespace {

JsonValue count(std::size_t n) { return JsonValue(static_cast<std::uint64_t>(n)); }

}  // namespace

JsonValue operational_trace_derived_data(const WorkSessionExportPackage& package,
                                         std::string_view summary) {
  std::size_t commands = 0;
  // Commands are held per recording, so the total is a sum: recordings with 3 and 4 commands give
  // 7, and an empty history gives 0.
  for (const SessionHistoryRecord& recording : package.session_history) {
    commands += recording.commands.size();
  }
  const SensitiveTextRedactor redactor = package_redactor(package);
  // Members are listed in byte order at each depth, the order the request body promises for its
  // keys.
  return JsonValue(JsonObject::from_members({
      {"counts", JsonValue(JsonObject::from_members({
                     {"commands", count(commands)},
                     {"evidence", count(package.evidence.size())},
                     {"linked_devices", count(package.work_session.linked_devices.size())},
                     {"terminal_sessions", count(package.session_history.size())},
                     {"timeline_events", count(package.timeline_events.size())},
                 }))},
      {"derivation_readiness",
       JsonValue(JsonObject::from_members({
           {"analysis_and_improvement", true},
           {"audit", true},
           {"compliance", true},
           {"documentation", true},
           {"handoff", true},
           {"hld", true},
           {"lld", true},
           {"topology_export", true},
           {"troubleshooting_plan", package.troubleshooting_context.has_value()},
       }))},
      {"generation_contract",
       JsonValue(JsonObject::from_members({
           {"derived_artifacts_should_reference_observed_evidence", true},
           {"facts_are_scoped_to", "single_work_session"},
           {"source", "operational_trace_observed_data"},
       }))},
      {"summary", redactor.redact_lines(summary)},
  }));
}

}  // namespace halvion
