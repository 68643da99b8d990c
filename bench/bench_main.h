// The main() every benchmark program shares. Benchmarks here read and write buffers of
// several megabytes; with glibc's dynamic mmap threshold such a block comes fresh from the
// kernel on one iteration and from the heap on the next, and on a virtual machine the page
// faults of fresh blocks swamp what is measured. Freed memory is therefore kept in the heap,
// the same for every loop of the run.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace halvion::bench {

// `prepare` runs once before any benchmark, outside what is measured.
template <typename Prepare>
int run_benchmarks(int argc, char** argv, Prepare&& prepare) {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  prepare();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

inline int run_benchmarks(int argc, char** argv) {
  return run_benchmarks(argc, argv, [] {});
}

}  // namespace halvion::bench
