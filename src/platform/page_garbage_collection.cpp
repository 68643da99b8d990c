/*
 * Turns the engine's generational collector off through an environment option.
 */
#include "platform/page_garbage_collection.h"

#include "platform/web_process_environment.h"

namespace halvion {

void collect_page_heap_whole() { set_for_web_processes("JSC_useGenerationalGC", "false"); }

}  // namespace halvion
