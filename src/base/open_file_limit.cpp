/*
 * Lifts the process's soft descriptor limit to its hard limit, doing nothing when they already
 * match.
 */
#include "base/open_file_limit.h"

#include <sys/resource.h>

namespace halvion {

void raise_open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace halvion
