// The pending slot of the Terminal CLI authorization (AppState.pending_authorization): each
// operation holds the slot's lock only for its look or its change, never across a request,
// the database, the credential store or the opener.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "base/async_runtime.h"

namespace halvion {

// Reserves the slot for a start: false when a start is under way or a request is pending.
Task<bool> reserve_pending_authorization(AppState& state);

// Ends a start: its request goes in (none: the start failed and leaves the slot empty).
Task<void> finish_pending_authorization(AppState& state,
                                        std::optional<PendingCloudAuthorization> request);

// A copy of the pending request; none while the slot is empty or only reserved.
Task<std::optional<PendingCloudAuthorization>> copy_pending_authorization(AppState& state);

// Empties the slot, but only while it still holds the request with `request_id`: a request
// a newer start stored meanwhile stays.
Task<void> clear_pending_authorization(AppState& state, std::string request_id);

}  // namespace halvion
