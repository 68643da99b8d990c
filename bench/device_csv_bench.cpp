// The CSV device list at inventory scale: importing 100,000 devices into a fresh inventory
// file, and exporting the same inventory.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inventory/device_csv_export.h"
#include "inventory/device_csv_import.h"
#include "inventory/device_queries.h"
#include "store/inventory_database.h"
#include "store/testing/temp_app_dir.h"

namespace halvion {
namespace {

// Builds one CSV text in memory and times the inventory code on it in both directions. The import
// loop gives each iteration its own empty database, while the export loop fills one database
// before timing and then reads it repeatedly. Setup failures and failed calls are reported through
// SkipWithError, so they yield no figure.
constexpr int kDevices = 100000;

// What an engineer's export looks like: every column filled, a credential on some devices,
// tags on all, some fields quoted.
std::string device_list(int devices) {
  std::string csv =
      "id,hostname,managementIp,connectionProtocol,connectionPort,vendor,model,role,location,"
      "os,uptime,status,group,credentialId,tags\n";
  for (int i = 0; i < devices; ++i) {
    const std::string name = "device-" + std::to_string(i);
    // The index is spread over three octets so that each device gets its own address: 99999 gives
    // 1, 134 and 159.
    csv += name + "," + name + ",10." + std::to_string(i / 65536) + "." +
           std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + "," +
           (i % 10 == 0 ? "telnet,23," : "ssh,22,") + "\"Acme, Inc.\",X" +
           std::to_string(i % 7) + ",edge,Lab " + std::to_string(i % 40) +
           ",OS 1.2,12 days,online,group-" + std::to_string(i % 50) + "," +
           (i % 3 == 0 ? "lab-core" : "") + ",\"lab,edge\"\n";
  }
  return csv;
}

struct FreshInventory {
  // Declared before the connection, so it is destroyed after it: the database is closed before its
  // folder goes.
  testing::TempAppDir dir;
  std::optional<SqliteConnection> connection;

  // A failed open leaves `connection` empty, so callers must test it before use.
  FreshInventory() {
    auto opened = open_inventory_database(dir);
    if (opened.ok()) connection.emplace(std::move(opened).value());
  }
};

void BM_ImportDevicesIntoAFreshInventory(benchmark::State& state) {
  const std::string csv = device_list(kDevices);
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that the teardown can be placed in the paused stretch below.
    auto inventory = std::make_unique<FreshInventory>();
    if (!inventory->connection) {
      state.SkipWithError("cannot open the inventory");
      break;
    }
    state.ResumeTiming();
    Result<InventoryCsvImportResult> result = import_devices_csv(*inventory->connection, csv);
    state.PauseTiming();
    // The ids are distinct and the database is new, so any count below kDevices means rows were
    // not inserted.
    if (!result.ok() || result->inserted != kDevices) {
      state.SkipWithError(result.ok() ? "not every device was inserted" : result.error().c_str());
      break;
    }
    inventory.reset();
    state.ResumeTiming();
  }
  state.counters["devices"] = kDevices;
}
BENCHMARK(BM_ImportDevicesIntoAFreshInventory)->Unit(benchmark::kMillisecond);

void BM_ExportTheSameInventory(benchmark::State& state) {
  FreshInventory inventory;
  if (!inventory.connection) {
    state.SkipWithError("cannot open the inventory");
    return;
  }
  Result<InventoryCsvImportResult> filled =
      import_devices_csv(*inventory.connection, device_list(kDevices));
  if (!filled.ok()) {
    state.SkipWithError(filled.error().c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Loading the records is timed together with writing the text.
    Result<std::vector<InventoryDeviceRecord>> devices =
        inventory_load_devices(*inventory.connection);
    if (!devices.ok()) {
      state.SkipWithError(devices.error().c_str());
      break;
    }
    const std::string csv = write_devices_csv(*devices);
    // Each pass overwrites the size, so the counter reports one export, not a sum.
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["devices"] = kDevices;
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportTheSameInventory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvion

// The library's own main, so the heap thresholds of bench_main.h are not set here.
BENCHMARK_MAIN();
