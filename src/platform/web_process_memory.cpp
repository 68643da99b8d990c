#include "platform/web_process_memory.h"

#include <string>

#include "base/freed_memory.h"
#include "platform/web_process_environment.h"

namespace halvion {

void limit_freed_memory_kept_in_web_processes() {
  // A fixed threshold ends the raising; freed memory at the heap's top above four times it
  // goes back, as in the program's own process.
  const std::string tunables =
      "glibc.malloc.mmap_threshold=" + std::to_string(kOwnMappingThreshold) +
      ":glibc.malloc.trim_threshold=" + std::to_string(4 * kOwnMappingThreshold);
  set_for_web_processes("GLIBC_TUNABLES", tunables.c_str());
}

}  // namespace halvion
