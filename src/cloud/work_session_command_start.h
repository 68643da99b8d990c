// The first steps of every command that sends a Work Session's data to the back end: the
// database opened (and held until the command answers), the secret read, then the base URL,
// then the Work Session loaded. The secret comes first, so an unpaired desktop is told to
// pair even for an id that names no Work Session.
#pragma once

#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "cloud/cloud_request.h"
#include "cloud/command_steps.h"
#include "records/work_session_records.h"

namespace halvion {

struct WorkSessionCommandStart {
  TokenedCommandStart tokened;
  WorkSessionRecord record;

  const std::string& token() const { return tokened.secret.access_token; }
};

// On the blocking pool; `missing_secret` is the failure when nothing is stored.
Task<Result<WorkSessionCommandStart>> start_work_session_command(const ApplicationHandle& app,
                                                                 const std::string& id,
                                                                 std::string_view missing_secret);

// A request's reply value, or its failure after the discard rule.
Task<Result<JsonValue>> reply_or_discard(const ApplicationHandle& app, CloudJsonResult sent,
                                         const std::string& token);

}  // namespace halvion
