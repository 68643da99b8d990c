/*
 * Moves one authorization through a shared slot under its async lock: reserve sets `starting`,
 * finish swaps that for the request, and copy and clear then work on it.
 */
#include "cloud/pending_authorization.h"

#include <utility>

namespace halvion {

Task<bool> reserve_pending_authorization(AppState& state) {
  auto slot = co_await state.pending_authorization.lock();
  // Check and set share one lock hold, so two concurrent starts cannot both get true. The winner
  // must call finish even on failure, since clear leaves `starting` set.
  if (slot->starting || slot->pending) co_return false;
  slot->starting = true;
  co_return true;
}

Task<void> finish_pending_authorization(AppState& state,
                                        std::optional<PendingCloudAuthorization> request) {
  auto slot = co_await state.pending_authorization.lock();
  slot->starting = false;
  slot->pending = std::move(request);
}

Task<std::optional<PendingCloudAuthorization>> copy_pending_authorization(AppState& state) {
  auto slot = co_await state.pending_authorization.lock();
  co_return slot->pending;
}

// `request_id` is a by-value copy, so it stays valid while the coroutine waits for the lock.
Task<void> clear_pending_authorization(AppState& state, std::string request_id) {
  auto slot = co_await state.pending_authorization.lock();
  if (slot->pending && slot->pending->request_id == request_id) slot->pending.reset();
}

}  // namespace halvion
