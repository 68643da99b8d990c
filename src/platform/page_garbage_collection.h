// How the web process's JavaScript engine collects the page's garbage.
//
// Under a flood the page turns every megabyte of output into strings that live until the
// recording's next save: the stream lines, the command's raw output, the pieces a save sends.
// That is long enough to outlive the engine's collections of young objects, so its
// generational collector moves them to the old generation, which it collects only once that
// has grown to about three times what a whole collection left. Between two such collections
// the page holds up to a few hundred megabytes of dead strings, and when the output stops no
// collection comes at all: what the window keeps after a flood then depends on where in that
// cycle the output happened to stop. Collecting the whole heap every time marks the page's
// live objects at each collection (some tens of megabytes: milliseconds) and keeps the dead
// ones to about the size of the live heap.
#pragma once

namespace halvion {

// Call once at start, before any thread and before the web view starts its processes: they
// take the engine's options from the environment. An option the user set is kept; one set
// here is not handed to the programs the opener starts (web_process_environment.h).
void collect_page_heap_whole();

}  // namespace halvion
