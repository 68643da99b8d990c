// Evidence: excerpts of terminal output the operator keeps for a Work Session, with where
// they came from and an optional note. Evidence always belongs to a Work Session. Each
// command opens its own connection to the inventory database.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/operational_records.h"
#include "requests/operational_requests.h"

namespace halvion {

// Characters (Unicode scalar values) an excerpt keeps after trimming.
inline constexpr std::size_t kEvidenceExcerptLimit = 12000;

// Checks in order: the Work Session id ("Evidence Work Session is required."), the excerpt
// ("Evidence output excerpt is required."); makes the id; runs the activity guard for
// "evidence"; inserts and answers the row as read back.
Result<OperationalEvidenceRecord> operational_evidence_record(
    const OperationalEvidenceRequest& evidence, const ApplicationHandle& app);

// The 20 newest pieces of evidence of one Work Session.
Result<std::vector<OperationalEvidenceRecord>> operational_evidence_list(
    const std::string& work_session_id, const ApplicationHandle& app);

// Deletes one piece by its trimmed id, whatever its Work Session's status.
Status operational_evidence_delete(const std::string& evidence_id, const ApplicationHandle& app);

CommandRows evidence_command_rows();

}  // namespace halvion
