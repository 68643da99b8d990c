#include "worksessions/context_statuses.h"

#include "worksessions/enumerated_text.h"

namespace halvion {
namespace {

constexpr AcceptedText kInvestigationStatuses[] = {
    {"open", "Open"},
    {"investigating", "Investigating"},
    {"mitigated", "Mitigated"},
    {"escalated", "Escalated"},
    {"resolved", "Resolved"},
};

constexpr AcceptedText kProvisioningStatuses[] = {
    {"planned", "Planned"},
    {"progress", "In progress"},
    {"in progress", "In progress"},
    {"in-progress", "In progress"},
    {"validating", "Validating"},
    {"validation", "Validating"},
    {"complete", "Completed"},
    {"completed", "Completed"},
    {"blocked", "Blocked"},
};

}  // namespace

Result<std::string> normalize_investigation_status(std::string_view status) {
  return normalize_enumerated_text(status, kInvestigationStatuses,
                                   "Unsupported troubleshooting status.");
}

Result<std::string> normalize_provisioning_status(std::string_view status) {
  return normalize_enumerated_text(status, kProvisioningStatuses,
                                   "Unsupported provisioning status.");
}

}  // namespace halvion
