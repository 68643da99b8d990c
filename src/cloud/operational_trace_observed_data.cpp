/*
 * Writes the observed section of a trace as JSON text, redacting the package's content on the way.
 * A redactor is built from the package first; then recordings that need whole-text masking are
 * replaced by masked copies, and commands, snapshot and terminal sessions all read that same
 * published list. Other records are turned into text once and inserted wherever they recur. The
 * value form is obtained by parsing the text form, so both share one path.
 */
#include "cloud/operational_trace_observed_data.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode_text.h"
#include "cloud/password_prompt.h"
#include "cloud/raw_stream_redaction.h"
#include "cloud/sensitive_text_redaction.h"
#include "cloud/trace_text_object.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace {

constexpr char kScope[] = "single_work_session";

constexpr std::array<std::string_view, 9> kDerivationUse = {
    "handoff",  "audit", "compliance", "topology", "documentation", "troubleshooting_plan",
    "analysis", "hld",   "lld"};

bool holds_non_whitespace(std::string_view text) {
  return !trim_unicode_whitespace(text).empty();
}

// The recordings as published: a command typed at a password prompt or masked for a secret
// has every text of its own replaced, and the raw stream is replaced whole when it or its joined lines are
// sensitive. Recordings that need neither are not copied.
class PublishedRecordings {
 public:
  PublishedRecordings(const std::vector<SessionHistoryRecord>& recordings,
                      const SensitiveTextRedactor& redactor) {
    // The first pass decides for each recording whether the original can be used, and leaves a
    // null placeholder where a masked copy takes its place.
    for (const SessionHistoryRecord& recording : recordings) {
      // Holds one flag per command, in command order; the masking loop below depends on matching
      // indexes.
      const std::vector<bool> prompted = commands_masked_whole(recording, redactor);
      const bool stream = raw_terminal_stream_is_sensitive(recording.raw_terminal_stream, redactor);
      // Both conditions must be clear before the original is published, as either one alone calls
      // for a copy.
      if (!stream && std::find(prompted.begin(), prompted.end(), true) == prompted.end()) {
        published_.push_back(&recording);
        continue;
      }
      SessionHistoryRecord copy = recording;
      // Only the copy is changed; the caller's package is const and keeps its full text.
      if (stream) copy.raw_terminal_stream = kRedactedSensitiveText;
      for (std::size_t i = 0; i < prompted.size(); ++i) {
        if (prompted[i]) copy.commands[i] = masked_prompted_command(recording.commands[i]);
      }
      masked_.push_back(std::move(copy));
      // Growing masked_ may move its elements, so a pointer taken here could dangle after a later
      // push_back.
      published_.push_back(nullptr);  // filled once masked_ stops moving
    }
    // Placeholders and copies were added in the same order, so a running index pairs them. With A
    // unchanged and B and C masked, the list goes from A, null, null to A, masked_[0], masked_[1].
    std::size_t next_masked = 0;
    for (const SessionHistoryRecord*& recording : published_) {
      if (recording == nullptr) recording = &masked_[next_masked++];
    }
  }

  const std::vector<const SessionHistoryRecord*>& recordings() const { return published_; }

 private:
  std::vector<SessionHistoryRecord> masked_;
  // Points either into the caller's vector or into masked_, in the original order. Both must
  // outlive every use of the list, and neither may be resized while it is in use.
  std::vector<const SessionHistoryRecord*> published_;
};

}  // namespace

std::int64_t operational_trace_output_lines(std::string_view output) {
  // The early return also protects back() below, which is undefined on an empty view.
  if (output.empty()) return 0;
  const auto line_ends = std::count(output.begin(), output.end(), '\n');
  // Text after the last line feed counts as a line of its own: "a\nb" gives 1 + 1 = 2, "a\nb\n"
  // gives 2 + 0 = 2, and "\n" gives 1.
  return static_cast<std::int64_t>(line_ends) + (output.back() == '\n' ? 0 : 1);
}

SessionCommandOutputSummary operational_trace_output_summary(
    const SessionHistoryCommandRecord& command) {
  // A stored summary is taken unchanged, without comparing it with the output; the rest runs only
  // when there is none.
  if (command.output_summary) return *command.output_summary;
  SessionCommandOutputSummary derived;
  derived.output_lines = operational_trace_output_lines(command.output);
  // Taken from the recorded byte count and not from the text's length, so the two may differ.
  derived.output_bytes = command.output_bytes;
  // Output made only of whitespace counts as none, so "\n" has one line but has_output is false.
  derived.has_output = holds_non_whitespace(command.output);
  derived.truncated = command.output_truncated;
  return derived;
}

namespace {

// Repeats the recording's device details in every command, so that an observation can be read
// without looking up its session. Some values appear under two keys: the hostname also as device,
// and the command's timestamp also as occurred_at.
void append_command_observation(std::string& out, const SensitiveTextRedactor& redactor,
                                const SessionHistoryRecord& recording,
                                const SessionHistoryCommandRecord& command) {
  TraceTextObject(out, redactor)
      .text("command", command.command)
      .texts("derivation_use", kDerivationUse)
      .text("device", recording.hostname)
      .text("device_id", recording.device_id)
      .text_or_null("ended_at", command.ended_at)
      .text("hostname", recording.hostname)
      .text("input", command.submitted_command)
      .text("location", recording.location)
      .text("management_ip", recording.management_ip)
      .number_or_null("normalization_confidence", command.normalization_confidence)
      .text("normalized_command", command.normalized_command)
      .text("occurred_at", command.timestamp)
      .text("output", command.output)
      .integer("output_bytes", static_cast<std::int64_t>(command.output_bytes))
      .record("output_summary", operational_trace_output_summary(command))
      .flag("output_truncated", command.output_truncated)
      .text("parser_version", command.parser_version)
      .text("raw_terminal_output", command.raw_terminal_output)
      .text("role", recording.role)
      .text("terminal_session_id", recording.id)
      .text("timestamp", command.timestamp)
      .text("type", "command_observation")
      .text("vendor", recording.vendor)
      .text_or_null("work_session_id", command.work_session_id)
      .end();
}

void append_terminal_session(std::string& out, const SensitiveTextRedactor& redactor,
                             const SessionHistoryRecord& recording) {
  // The count stays right for masked recordings too, since masking replaces commands in place and
  // removes none. The commands themselves are not written here; terminal_session_id in each
  // observation refers back to this id.
  TraceTextObject(out, redactor)
      .count("command_count", recording.commands.size())
      .text("device_id", recording.device_id)
      .text_or_null("ended_at", recording.ended_at)
      .text("hostname", recording.hostname)
      .text("id", recording.id)
      .text("location", recording.location)
      .text("management_ip", recording.management_ip)
      .text("raw_terminal_stream", recording.raw_terminal_stream)
      .text("role", recording.role)
      .text("started_at", recording.started_at)
      .text("status", recording.status)
      .text("vendor", recording.vendor)
      .text_or_null("work_session_id", recording.work_session_id)
      .end();
}

// A list with each element written by `element(out, item)`.
template <typename List, typename Element>
void append_list(std::string& out, const List& items, Element element) {
  JsonContainerWriter list(out, JsonLayout::compact, 0, JsonContainer::array);
  for (const auto& item : items) {
    // Announces the next element to the array writer before the callback appends its text to the
    // same buffer.
    list.element();
    element(out, item);
  }
  list.end();
}

}  // namespace

void append_operational_trace_observed_data(std::string& out,
                                            const WorkSessionExportPackage& package) {
  const SensitiveTextRedactor redactor = package_redactor(package);
  // The package's records stand in the section twice (in their own members and in the
  // snapshot): each is written once, redacted on the way, and its text copied.
  const auto written = [&redactor](const auto& records) {
    // Each record gets a string of its own and not the output buffer, because its text is needed
    // again further down.
    std::string text;
    append_redacted_record(text, redactor, records);
    return text;
  };
  const std::string work_session = written(package.work_session);
  const std::string troubleshooting = written(package.troubleshooting_context);
  const std::string provisioning = written(package.provisioning_context);
  const std::string timeline_events = written(package.timeline_events);
  const std::string evidence = written(package.evidence);
  // Must outlive the writing below, since the list refers to its masked copies as well as to the
  // package.
  const PublishedRecordings published(package.session_history, redactor);
  const std::vector<const SessionHistoryRecord*>& recordings = published.recordings();

  TraceTextObject section(out, redactor);
  {
    // The member call supplies the buffer for the array. The array has to be closed before the
    // section takes another member, or the text of the two would mix.
    JsonContainerWriter commands(section.member("commands"), JsonLayout::compact, 0,
                                 JsonContainer::array);
    // Flattens the commands of all recordings into one array: recordings with 2 and 3 commands
    // give 5 elements. A recording without commands adds none here but still appears among the
    // terminal sessions.
    for (const SessionHistoryRecord* recording : recordings) {
      for (const SessionHistoryCommandRecord& command : recording->commands) {
        commands.element();
        append_command_observation(out, redactor, *recording, command);
      }
    }
    commands.end();
  }
  TraceTextObject(section.member("contexts"), redactor)
      .written("provisioning", provisioning)
      .written("troubleshooting", troubleshooting)
      .end();
  TraceTextObject snapshot(section.member("desktop_export_snapshot"), redactor);
  snapshot.written("evidence", evidence)
      .text("exported_at", package.exported_at)
      .written("provisioning_context", provisioning)
      .count("schema_version", package.schema_version);
  // The list holds pointers, so the callback dereferences each one. It writes the full published
  // recording, including its commands, whereas terminal_sessions below carries a shorter form.
  append_list(snapshot.member("session_history"), recordings,
              [&redactor](std::string& text, const SessionHistoryRecord* recording) {
                append_redacted_record(text, redactor, *recording);
              });
  snapshot.written("timeline_events", timeline_events)
      .written("troubleshooting_context", troubleshooting)
      .written("work_session", work_session)
      .end();
  // The devices have no prepared text of their own, as they were written only inside the work
  // session, so they are written from the record here.
  section.record("devices", package.work_session.linked_devices)
      .written("evidence", evidence)
      .text("scope", kScope);
  append_list(section.member("terminal_sessions"), recordings,
              [&redactor](std::string& text, const SessionHistoryRecord* recording) {
                append_terminal_session(text, redactor, *recording);
              });
  section.written("timeline_events", timeline_events)
      .written("work_session", work_session)
      .end();
}

JsonValue operational_trace_observed_data(const WorkSessionExportPackage& package) {
  std::string text;
  append_operational_trace_observed_data(text, package);
  // Going through the text keeps every masking rule in one place, at the cost of holding the
  // section as text and as a value for a moment.
  Result<JsonValue> value = parse_json_value(text);
  // A parse failure is not reported: the caller receives a default JsonValue in place of the
  // section.
  return value.ok() ? std::move(value).value() : JsonValue();
}

}  // namespace halvion
