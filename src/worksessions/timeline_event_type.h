// The 17 kinds of timeline event and the one way an input text becomes one of them.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

// Trimmed, ASCII A-Z lower-cased and looked up among the 17 types; no aliases. Anything else,
// the empty text included, fails with "Unsupported timeline event type.".
Result<std::string> normalize_timeline_event_type(std::string_view text);

// The four types that record a lifecycle change of their Work Session (paused, resumed,
// completed, archived). They must reach a Work Session that has just ended, so only its
// existence is checked for them. Takes a normalised type.
bool is_lifecycle_timeline_event_type(std::string_view event_type);

}  // namespace halvion
