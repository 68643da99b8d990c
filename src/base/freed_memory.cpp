#include "base/freed_memory.h"

#include <malloc.h>

namespace halvion {

void limit_freed_memory_kept() {
  // A fixed threshold also ends glibc's raising of it (up to 32 MiB) as big blocks are freed.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingThreshold));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kOwnMappingThreshold));
  mallopt(M_ARENA_MAX, 2);
}

void give_back_freed_memory() { malloc_trim(0); }

}  // namespace halvion
