// The statuses of the two context forms: the investigation status of a troubleshooting form
// and the provisioning status of a provisioning form.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

// The statuses of a form that was never saved (and the columns' defaults).
inline constexpr char kDefaultInvestigationStatus[] = "Open";
inline constexpr char kDefaultProvisioningStatus[] = "Planned";

// Open, Investigating, Mitigated, Escalated or Resolved; anything else, the empty text
// included: "Unsupported troubleshooting status.".
Result<std::string> normalize_investigation_status(std::string_view status);

// Planned, "In progress", Validating, Completed or Blocked; anything else:
// "Unsupported provisioning status.".
Result<std::string> normalize_provisioning_status(std::string_view status);

}  // namespace halvion
