/*
 * Turns typed status and type names into the texts that rows store, and ranks stored statuses for
 * sorting. Both normalizers look the text up in a table of accepted names and fail with a fixed
 * message when none fits. The rank does no such folding, so it expects a text that is already
 * canonical.
 */
#include "worksessions/work_session_vocabulary.h"

#include "worksessions/enumerated_text.h"

namespace halvion {

// Keys are written in lower case because the input is folded before the comparison.
Result<std::string> normalize_work_session_status(std::string_view text) {
  std::optional<std::string> status = lookup_enumerated_text(
      text, {{"open", kStatusActive},
             {"active", kStatusActive},
             {"paused", kStatusPaused},
             {"completed", kStatusCompleted},
             {"archived", kStatusArchived},
             {"canceled", kStatusArchived},
             {"cancelled", kStatusArchived}});
  if (!status) return make_error(kUnsupportedWorkSessionStatus);
  return std::move(*status);
}

// White space inside a name is not normalized, so "review / validation" needs an entry of its own
// and "review /validation" is refused.
Result<std::string> normalize_work_session_type(std::string_view text) {
  std::optional<std::string> type = lookup_enumerated_text(
      text, {{"troubleshooting", "Troubleshooting"},
             {"provisioning", "Provisioning"},
             {"deprovisioning", "Deprovisioning"},
             {"de-provisioning", "Deprovisioning"},
             {"maintenance", "Maintenance"},
             {"change", "Change"},
             {"audit", "Audit"},
             {"investigation", kTypeInvestigation},
             {"review", "Review"},
             {"validation", "Review"},
             {"review/validation", "Review"},
             {"review / validation", "Review"}});
  if (!type) return make_error(kUnsupportedWorkSessionType);
  return std::move(*type);
}

// The comparison is exact: "Active" ranks 0 but "active" ranks 4. An unknown text such as "Draft"
// is sorted last, not refused.
int work_session_status_rank(std::string_view status) {
  if (status == kStatusActive) return 0;
  if (status == kStatusPaused) return 1;
  if (status == kStatusCompleted) return 2;
  if (status == kStatusArchived) return 3;
  return 4;
}

}  // namespace halvion
