#include "platform/page_garbage_collection.h"

#include <cstdlib>

namespace halvion {

void collect_page_heap_whole() { setenv("JSC_useGenerationalGC", "false", 0); }

}  // namespace halvion
