// At the window's start: recordings that a program which did not end (killed, crashed, the
// machine switched off) left "active" are ended as a disconnect ends them, with the time of
// their last save as their end. A recording that a running program still holds
// (recording_holds.h), a second window or halvion-invoke on the same data, is left alone.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/app_paths.h"

namespace halvion {

// The number of recordings ended. Fails with the texts of open_inventory_database and
// "Inventory database error: {e}".
Result<std::uint64_t> end_recordings_left_active(const AppPathResolver& paths);

}  // namespace halvion
