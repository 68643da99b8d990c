// The page's commands over the two context forms of a Work Session. Each opens its own
// connection to the inventory database and drops it when it returns.
#pragma once

#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/work_session_context_records.h"
#include "requests/context_save_requests.h"

namespace halvion {

// The form of a Troubleshooting / Provisioning Work Session, the blank form when none was
// saved. Readable whatever the Work Session's status.
Result<TroubleshootingContextRecord> troubleshooting_context_get(const std::string& work_session_id,
                                                                 const ApplicationHandle& app);
Result<ProvisioningContextRecord> provisioning_context_get(const std::string& work_session_id,
                                                           const ApplicationHandle& app);

// Replaces the whole form and answers it as stored. Checked in this order, before anything
// is written: the status, the Work Session's type (its id trimmed), that it may be edited.
Result<TroubleshootingContextRecord> troubleshooting_context_save(
    const TroubleshootingContextSaveRequest& request, const ApplicationHandle& app);
Result<ProvisioningContextRecord> provisioning_context_save(
    const ProvisioningContextSaveRequest& request, const ApplicationHandle& app);

CommandRows context_command_rows();

}  // namespace halvion
