// The Work Session status and type vocabularies: the canonical texts stored in a row, the
// input texts each accepts, and the rank by which lists order statuses.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

inline constexpr char kStatusActive[] = "Active";
inline constexpr char kStatusPaused[] = "Paused";
inline constexpr char kStatusCompleted[] = "Completed";
inline constexpr char kStatusArchived[] = "Archived";

inline constexpr char kTypeInvestigation[] = "Investigation";

inline constexpr char kUnsupportedWorkSessionStatus[] = "Unsupported Work Session status.";
inline constexpr char kUnsupportedWorkSessionType[] = "Unsupported Work Session type.";

// "open"/"active" -> Active, "paused", "completed", "archived"/"canceled"/"cancelled" ->
// Archived, after trimming and folding A-Z; anything else fails with
// "Unsupported Work Session status.".
Result<std::string> normalize_work_session_status(std::string_view text);

// One of the eight types, "de-provisioning" and the four names of Review included; anything
// else fails with "Unsupported Work Session type.". Investigation is a type (imports carry
// it) though it cannot be created.
Result<std::string> normalize_work_session_type(std::string_view text);

// Active 0, Paused 1, Completed 2, Archived 3, any other text after them.
int work_session_status_rank(std::string_view status);

}  // namespace halvion
