// How the program's allocator gives freed memory back to the system. A session that floods
// passes its output, and the page its recordings, through buffers of megabytes on whichever
// thread handles them; glibc's defaults keep such blocks in per-thread arenas once freed (it
// raises its threshold for mapping big blocks apart after the first one is freed), so the
// process grows by hundreds of megabytes under a flood and never shrinks again.
#pragma once

#include <cstddef>

namespace halvion {

// Call once at start, before any thread: big blocks are always mapped on their own and
// unmapped when freed, and the worker threads share two arenas instead of one each.
void limit_freed_memory_kept();

// Returns what the arenas hold free to the system (when a terminal session ends).
void give_back_freed_memory();

// Blocks at least this large go to the system on their own.
inline constexpr std::size_t kOwnMappingThreshold = 256 * 1024;

}  // namespace halvion
