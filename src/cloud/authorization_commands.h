// The Terminal CLI authorization: start asks the back end for a request and opens its page in
// the browser, poll asks whether the user approved it (and stores the token once approved),
// cancel withdraws it. None of the three requests carries a token, and a 401 is only one more
// refused status. Asynchronous commands.
#pragma once

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "records/cloud_requests.h"
#include "records/cloud_results.h"

namespace halvion {

Task<Result<CloudAuthorizationStartResult>> cloud_installation_authorization_start(
    CloudAuthorizationStartRequest request, ApplicationHandle app);

Task<Result<CloudInstallationStatus>> cloud_installation_authorization_poll(ApplicationHandle app);

Task<Result<CloudInstallationStatus>> cloud_installation_authorization_cancel(
    ApplicationHandle app);

// Only an absolute http or https URL with a host goes to the opener.
bool is_openable_verification_url(std::string_view url);

CommandRows cloud_authorization_command_rows();

}  // namespace halvion
