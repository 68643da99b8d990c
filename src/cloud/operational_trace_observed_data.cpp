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
#include "cloud/trace_object.h"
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
  return TraceObject()
      .add("command", command.command)
      .add("derivation_use", derivation_use())
      .add("device", recording.hostname)
      .add("device_id", recording.device_id)
      .add("ended_at", text_or_null(command.ended_at))
      .add("hostname", recording.hostname)
      .add("input", command.submitted_command)
      .add("location", recording.location)
      .add("management_ip", recording.management_ip)
      .add("normalization_confidence", std::move(confidence))
      .add("normalized_command", command.normalized_command)
      .add("occurred_at", command.timestamp)
      .add("output", command.output)
      .add("output_bytes", JsonValue(static_cast<std::int64_t>(command.output_bytes)))
      .add("output_summary", operational_trace_output_summary(command))
      .add("output_truncated", command.output_truncated)
      .add("parser_version", command.parser_version)
      .add("raw_terminal_output", command.raw_terminal_output)
      .add("role", recording.role)
      .add("terminal_session_id", recording.id)
      .add("timestamp", command.timestamp)
      .add("type", "command_observation")
      .add("vendor", recording.vendor)
      .add("work_session_id", text_or_null(command.work_session_id))
      .done();
}

JsonValue operational_trace_terminal_session(const SessionHistoryRecord& recording) {
  return TraceObject()
      .add("command_count", JsonValue(static_cast<std::uint64_t>(recording.commands.size())))
      .add("device_id", recording.device_id)
      .add("ended_at", text_or_null(recording.ended_at))
      .add("hostname", recording.hostname)
      .add("id", recording.id)
      .add("location", recording.location)
      .add("management_ip", recording.management_ip)
      .add("raw_terminal_stream", recording.raw_terminal_stream)
      .add("role", recording.role)
      .add("started_at", recording.started_at)
      .add("status", recording.status)
      .add("vendor", recording.vendor)
      .add("work_session_id", text_or_null(recording.work_session_id))
      .done();
}

JsonValue operational_trace_observed_data(const WorkSessionExportPackage& package) {
  const SensitiveTextRedactor redactor(secrets_typed_at_password_prompts(package));
  // Every text of the section passes the redaction. The package's records stand in it twice
  // (in their own members and in the snapshot), so each piece is redacted once and then
  // copied: the same section as one pass over the whole, for less work.
  auto redacted = [&redactor](JsonValue value) {
    redactor.redact_tree(value);
    return value;
  };

  const PublishedRecordings published(package.session_history);
  JsonArray commands;
  JsonArray terminal_sessions;
  JsonArray session_history;
  terminal_sessions.reserve(package.session_history.size());
  session_history.reserve(package.session_history.size());
  for (const SessionHistoryRecord* recording : published.recordings()) {
    for (const SessionHistoryCommandRecord& command : recording->commands) {
      commands.push_back(redacted(operational_trace_command_observation(*recording, command)));
    }
    terminal_sessions.push_back(redacted(operational_trace_terminal_session(*recording)));
    session_history.push_back(redacted(record_to_value(*recording)));
  }

  JsonValue work_session = redacted(record_to_value(package.work_session));
  JsonValue troubleshooting = redacted(record_to_value(package.troubleshooting_context));
  JsonValue provisioning = redacted(record_to_value(package.provisioning_context));
  JsonValue timeline_events = redacted(record_to_value(package.timeline_events));
  JsonValue evidence = redacted(record_to_value(package.evidence));

  JsonValue snapshot =
      TraceObject()
          .add("evidence", evidence)
          .add("exported_at", redacted(JsonValue(package.exported_at)))
          .add("provisioning_context", provisioning)
          .add("schema_version", JsonValue(static_cast<std::uint64_t>(package.schema_version)))
          .add("session_history", JsonValue(std::move(session_history)))
          .add("timeline_events", timeline_events)
          .add("troubleshooting_context", troubleshooting)
          .add("work_session", work_session)
          .done();
  JsonValue contexts = TraceObject()
                           .add("provisioning", std::move(provisioning))
                           .add("troubleshooting", std::move(troubleshooting))
                           .done();
  return TraceObject()
      .add("commands", JsonValue(std::move(commands)))
      .add("contexts", std::move(contexts))
      .add("desktop_export_snapshot", std::move(snapshot))
      .add("devices", redacted(record_to_value(package.work_session.linked_devices)))
      .add("evidence", std::move(evidence))
      .add("scope", redacted(JsonValue(kScope)))
      .add("terminal_sessions", JsonValue(std::move(terminal_sessions)))
      .add("timeline_events", std::move(timeline_events))
      .add("work_session", std::move(work_session))
      .done();
}

}  // namespace halvion
