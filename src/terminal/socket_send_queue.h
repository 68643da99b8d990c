// What a TCP socket still holds of what was written to it: the bytes the device has not
// acknowledged yet, sent or not. Bytes the kernel took are not the device's; a session that
// waits for a device counts only what the device acknowledged.
#pragma once

#include <cstdint>

namespace halvion {

// The bytes written to `fd` that the device has not acknowledged (its closing FIN counts one);
// 0 when the system cannot tell.
std::uint64_t unacknowledged_bytes(int fd);

// From now on closing `fd` resets the connection at once, dropping what it still holds,
// instead of leaving the kernel to deliver it to a device that may never take it.
void reset_at_close(int fd);

}  // namespace halvion
