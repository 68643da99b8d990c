// halvion: the desktop terminal. One window showing the embedded page; every command the page
// sends goes to the dispatcher.
#include <cstdio>
#include <string>

#include "base/freed_memory.h"
#include "base/open_file_limit.h"
#include "platform/page_garbage_collection.h"
#include "platform/web_process_memory.h"
#include "program/run.h"

int main(int argc, char** argv) {
  halvion::limit_freed_memory_kept();
  halvion::raise_open_file_limit();
  halvion::collect_page_heap_whole();
  halvion::limit_freed_memory_kept_in_web_processes();
  halvion::RunOptions options;
  std::string error;
  if (!halvion::parse_run_options(argc, argv, options, error)) {
    std::fprintf(stderr, "halvion: %s\n", error.c_str());
    return 2;
  }
  return halvion::run(options);
}
