/*
 * Decides whether a text names a timeline event type and whether that type is a lifecycle change,
 * by exact lookup in two fixed lists. Input is folded before the first lookup, and the second
 * expects that folded result.
 */
#include "worksessions/timeline_event_type.h"

#include <algorithm>
#include <array>

#include "worksessions/enumerated_text.h"

namespace halvion {
namespace {

// Entries must be in folded form, or no input can match them. The size must equal their number: a
// spare slot would be an empty text and let blank input through.
constexpr std::array<std::string_view, 17> kTimelineEventTypes = {
    "command_executed",     "output_received",        "note_added",
    "bookmark_added",       "evidence_captured",      "ssh_session_started",
    "ssh_session_ended",    "device_joined",          "device_left",
    "device_session_switched", "work_session_created", "work_session_paused",
    "work_session_resumed", "work_session_completed", "work_session_archived",
    "troubleshooting_activity", "provisioning_activity",
};

// Each entry must also stand in the list above, since a type is normalised before it is looked up
// here.
constexpr std::array<std::string_view, 4> kLifecycleEventTypes = {
    "work_session_paused", "work_session_resumed", "work_session_completed",
    "work_session_archived"};

bool contains(const auto& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

Result<std::string> normalize_timeline_event_type(std::string_view text) {
  std::string folded = enumerated_text_key(text);
  if (!contains(kTimelineEventTypes, folded)) return make_error("Unsupported timeline event type.");
  return folded;
}

bool is_lifecycle_timeline_event_type(std::string_view event_type) {
  return contains(kLifecycleEventTypes, event_type);
}

}  // namespace halvion
