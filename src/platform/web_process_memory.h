// How the web processes' allocator gives freed memory back to the system, as the program's
// own does (base/freed_memory.h). glibc raises its threshold for mapping big blocks apart
// each time such a block is freed, and from then on keeps blocks of that size in its heap
// once freed: the web process paints a dialog's backdrop through a surface the size of the
// window, and then holds those megabytes for as long as the window is open.
#pragma once

namespace halvion {

// Call once at start, before any thread and before the web view starts its processes: they
// read the allocator's settings from the environment (GLIBC_TUNABLES) as they start. A value
// the user set is kept; the one set here is not handed to the programs the opener starts.
void limit_freed_memory_kept_in_web_processes();

}  // namespace halvion
