/*
 * Turns a status as typed into the one spelling that is stored, or refuses it, by looking it up in
 * a fixed table for each form. The saves store the result unchanged, so these tables decide which
 * statuses can reach the database that way.
 */
#include "worksessions/context_statuses.h"

#include <optional>
#include <utility>

#include "worksessions/enumerated_text.h"

namespace halvion {

Result<std::string> normalize_investigation_status(std::string_view status) {
  // The left side lists accepted spellings in lower case, the right side what is stored: "
  // RESOLVED " becomes "Resolved".
  std::optional<std::string> canonical =
      lookup_enumerated_text(status, {{"open", kDefaultInvestigationStatus},
                                      {"investigating", "Investigating"},
                                      {"mitigated", "Mitigated"},
                                      {"escalated", "Escalated"},
                                      {"resolved", "Resolved"}});
  if (!canonical) return make_error("Unsupported troubleshooting status.");
  return std::move(*canonical);
}

Result<std::string> normalize_provisioning_status(std::string_view status) {
  // Several spellings may share one result, as "progress" and "in-progress" do, but "in_progress"
  // is not listed and fails.
  std::optional<std::string> canonical =
      lookup_enumerated_text(status, {{"planned", kDefaultProvisioningStatus},
                                      {"progress", "In progress"},
                                      {"in progress", "In progress"},
                                      {"in-progress", "In progress"},
                                      {"validating", "Validating"},
                                      {"validation", "Validating"},
                                      {"complete", "Completed"},
                                      {"completed", "Completed"},
                                      {"blocked", "Blocked"}});
  if (!canonical) return make_error("Unsupported provisioning status.");
  return std::move(*canonical);
}

}  // namespace halvion
