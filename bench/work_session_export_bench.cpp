// work_session_export of a Work Session holding 10,000 timeline events (each with about 300
// bytes of router output and an output summary) through the dispatcher, against writing the
// same package as pretty text with no database in the same run. The package for the second
// loop is read once before timing, and both texts are compared once, so the two loops write
// the same bytes; the dispatcher's answer is that text again as one JSON string.
//
// Run with --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_main.h"
#include "filled_inventory.h"
#include "program_application.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"
#include "records/work_session_export.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "worksessions/work_session_export_package.h"

namespace halvion {
namespace {

constexpr int kEvents = bench::kBenchTimelineEvents;

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared(bench::insert_bench_timeline);
  return shared;
}

std::string export_through_dispatcher(Application& app) {
  std::string answer;
  CommandRequest request{"work_session_export",
                         *parse_json_value(R"({"workSessionId":"ws-bench"})"),
                         Responder([&answer](CommandAnswer a) {
                           answer = a.ok() ? std::move(a).value() : "error: " + a.error();
                         })};
  app.dispatcher().dispatch_command(std::move(request));
  return answer;
}

// The package as the export reads it, read once.
const WorkSessionExportPackage& package() {
  static const WorkSessionExportPackage shared = [] {
    auto connection = open_inventory_database(inventory().dir);
    auto built = work_session_build_export_package(*connection, "ws-bench");
    if (!built.ok()) {
      std::fprintf(stderr, "setup failed: %s\n", built.error().c_str());
      std::exit(1);
    }
    return std::move(built).value();
  }();
  return shared;
}

void BM_ExportThroughDispatcher(benchmark::State& state) {
  auto app = bench::make_program_application(inventory().dir.data_dir());
  const std::string answer = export_through_dispatcher(*app);
  Result<JsonValue> text = parse_json_value(answer);
  if (!text.ok() || !text->is_string()) {
    state.SkipWithError(answer.substr(0, 200).c_str());
    return;
  }
  // The same bytes as the loop without a database, the clock reading aside.
  Result<JsonValue> exported = parse_json_value(text->as_string());
  const JsonValue* exported_at = exported.ok() ? exported->as_object().find("exportedAt") : nullptr;
  WorkSessionExportPackage same = package();
  if (exported_at && exported_at->is_string()) same.exported_at = exported_at->as_string();
  if (serialize_work_session_export_package_pretty(same) != text->as_string()) {
    state.SkipWithError("the dispatcher's export differs from the package written directly");
    return;
  }
  for (auto _ : state) {
    std::string exported = export_through_dispatcher(*app);
    benchmark::DoNotOptimize(exported);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_WritePackageWithoutDatabase(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = serialize_work_session_export_package_pretty(package());
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

// Where the dispatcher's time goes: the database part alone (open, then read the package)...
void BM_ReadPackageOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto connection = open_inventory_database(inventory().dir);
    auto built = work_session_build_export_package(*connection, "ws-bench");
    benchmark::DoNotOptimize(built);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

// ... and the pretty text put into the answer as one JSON string.
void BM_WriteAndQuoteWithoutDatabase(benchmark::State& state) {
  for (auto _ : state) {
    std::string answer = make_json_buffer();
    append_json_string(answer, serialize_work_session_export_package_pretty(package()));
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_ReadPackageOnly)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteAndQuoteWithoutDatabase)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_WritePackageWithoutDatabase)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportThroughDispatcher)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] { (void)halvion::package(); });
}
