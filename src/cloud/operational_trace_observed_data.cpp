#include "cloud/operational_trace_observed_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode_text.h"
#include "cloud/password_prompt.h"
#include "cloud/sensitive_text_redaction.h"
#include "records/engine/record_writer.h"

namespace halvion {
namespace {

constexpr char kScope[] = "single_work_session";

constexpr std::array<const char*, 9> kDerivationUse = {
    "handoff",  "audit", "compliance", "topology", "documentation", "troubleshooting_plan",
    "analysis", "hld",   "lld"};

JsonValue text_or_null(const std::optional<std::string>& text) {
  if (!text) return JsonValue();
  return JsonValue(*text);
}

JsonValue derivation_use() {
  JsonArray uses;
  uses.reserve(kDerivationUse.size());
  for (const char* use : kDerivationUse) uses.emplace_back(use);
  return JsonValue(std::move(uses));
}

bool holds_non_whitespace(std::string_view text) {
  return !trim_unicode_whitespace(text).empty();
}

// The recordings as published: a command typed at a password prompt has every text of its
// own replaced. Recordings without one are not copied.
class PublishedRecordings {
 public:
  explicit PublishedRecordings(const std::vector<SessionHistoryRecord>& recordings) {
    for (const SessionHistoryRecord& recording : recordings) {
      const std::vector<bool> prompted = commands_typed_at_password_prompt(recording);
      if (std::find(prompted.begin(), prompted.end(), true) == prompted.end()) {
        published_.push_back(&recording);
        continue;
      }
      SessionHistoryRecord copy = recording;
      for (std::size_t i = 0; i < prompted.size(); ++i) {
        if (prompted[i]) copy.commands[i] = masked_prompted_command(recording.commands[i]);
      }
      masked_.push_back(std::move(copy));
      published_.push_back(nullptr);  // filled once masked_ stops moving
    }
    std::size_t next_masked = 0;
    for (const SessionHistoryRecord*& recording : published_) {
      if (recording == nullptr) recording = &masked_[next_masked++];
    }
  }

  const std::vector<const SessionHistoryRecord*>& recordings() const { return published_; }

 private:
  std::vector<SessionHistoryRecord> masked_;
  std::vector<const SessionHistoryRecord*> published_;
};

}  // namespace

std::int64_t operational_trace_output_lines(std::string_view output) {
  if (output.empty()) return 0;
  const auto line_ends = std::count(output.begin(), output.end(), '\n');
  return static_cast<std::int64_t>(line_ends) + (output.back() == '\n' ? 0 : 1);
}

JsonValue operational_trace_output_summary(const SessionHistoryCommandRecord& command) {
  if (command.output_summary) return record_to_value(*command.output_summary);
  SessionCommandOutputSummary derived;
  derived.output_lines = operational_trace_output_lines(command.output);
  derived.output_bytes = command.output_bytes;
  derived.has_output = holds_non_whitespace(command.output);
  derived.truncated = command.output_truncated;
  return record_to_value(derived);
}

JsonValue operational_trace_command_observation(const SessionHistoryRecord& recording,
                                                const SessionHistoryCommandRecord& command) {
  JsonValue confidence;
  if (command.normalization_confidence && std::isfinite(*command.normalization_confidence)) {
    confidence = JsonValue(*command.normalization_confidence);
  }
  return JsonValue(JsonObject::from_members({
      {"command", command.command},
      {"derivation_use", derivation_use()},
      {"device", recording.hostname},
      {"device_id", recording.device_id},
      {"ended_at", text_or_null(command.ended_at)},
      {"hostname", recording.hostname},
      {"input", command.submitted_command},
      {"location", recording.location},
      {"management_ip", recording.management_ip},
      {"normalization_confidence", std::move(confidence)},
      {"normalized_command", command.normalized_command},
      {"occurred_at", command.timestamp},
      {"output", command.output},
      {"output_bytes", JsonValue(static_cast<std::int64_t>(command.output_bytes))},
      {"output_summary", operational_trace_output_summary(command)},
      {"output_truncated", command.output_truncated},
      {"parser_version", command.parser_version},
      {"raw_terminal_output", command.raw_terminal_output},
      {"role", recording.role},
      {"terminal_session_id", recording.id},
      {"timestamp", command.timestamp},
      {"type", "command_observation"},
      {"vendor", recording.vendor},
      {"work_session_id", text_or_null(command.work_session_id)},
  }));
}

JsonValue operational_trace_terminal_session(const SessionHistoryRecord& recording) {
  return JsonValue(JsonObject::from_members({
      {"command_count", JsonValue(static_cast<std::uint64_t>(recording.commands.size()))},
      {"device_id", recording.device_id},
      {"ended_at", text_or_null(recording.ended_at)},
      {"hostname", recording.hostname},
      {"id", recording.id},
      {"location", recording.location},
      {"management_ip", recording.management_ip},
      {"raw_terminal_stream", recording.raw_terminal_stream},
      {"role", recording.role},
      {"started_at", recording.started_at},
      {"status", recording.status},
      {"vendor", recording.vendor},
      {"work_session_id", text_or_null(recording.work_session_id)},
  }));
}

JsonValue operational_trace_observed_data(const WorkSessionExportPackage& package) {
  const PublishedRecordings published(package.session_history);
  JsonArray commands;
  JsonArray terminal_sessions;
  JsonArray session_history;
  terminal_sessions.reserve(package.session_history.size());
  session_history.reserve(package.session_history.size());
  for (const SessionHistoryRecord* recording : published.recordings()) {
    for (const SessionHistoryCommandRecord& command : recording->commands) {
      commands.push_back(operational_trace_command_observation(*recording, command));
    }
    terminal_sessions.push_back(operational_trace_terminal_session(*recording));
    session_history.push_back(record_to_value(*recording));
  }

  JsonValue work_session = record_to_value(package.work_session);
  JsonValue troubleshooting = record_to_value(package.troubleshooting_context);
  JsonValue provisioning = record_to_value(package.provisioning_context);
  JsonValue timeline_events = record_to_value(package.timeline_events);
  JsonValue evidence = record_to_value(package.evidence);

  JsonValue snapshot(JsonObject::from_members({
      {"evidence", evidence},
      {"exported_at", package.exported_at},
      {"provisioning_context", provisioning},
      {"schema_version", JsonValue(static_cast<std::uint64_t>(package.schema_version))},
      {"session_history", JsonValue(std::move(session_history))},
      {"timeline_events", timeline_events},
      {"troubleshooting_context", troubleshooting},
      {"work_session", work_session},
  }));
  JsonValue observed(JsonObject::from_members({
      {"commands", JsonValue(std::move(commands))},
      {"contexts", JsonValue(JsonObject::from_members({
                       {"provisioning", std::move(provisioning)},
                       {"troubleshooting", std::move(troubleshooting)},
                   }))},
      {"desktop_export_snapshot", std::move(snapshot)},
      {"devices", record_to_value(package.work_session.linked_devices)},
      {"evidence", std::move(evidence)},
      {"scope", kScope},
      {"terminal_sessions", JsonValue(std::move(terminal_sessions))},
      {"timeline_events", std::move(timeline_events)},
      {"work_session", std::move(work_session)},
  }));
  SensitiveTextRedactor(secrets_typed_at_password_prompts(package)).redact_tree(observed);
  return observed;
}

}  // namespace halvion
