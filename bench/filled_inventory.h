// An inventory database in a temporary data folder, opened as a command opens it and filled
// once by the benchmark's own `fill`; removed with the folder at exit. A failed open ends the
// program: nothing could be measured.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/inventory_database.h"
#include "store/sqlite_connection.h"
#include "store/testing/temp_app_dir.h"

namespace halvion::bench {

// `count` devices as an engineer's inventory holds them: 50 groups, every other one a
// favorite, all on the built-in credential, with a quote to escape and tags to clean.
inline void insert_bench_devices(SqliteConnection& connection, int count) {
  auto device = connection.prepare(
      "INSERT INTO devices (id, hostname, management_ip, connection_protocol, connection_port, "
      "vendor, model, role, location, os, uptime, status, device_group, credential_id, favorite, "
      "tags) VALUES (?1, ?1, ?2, 'ssh', 22, 'Vendor', 'Model X', 'edge', 'Lab \"1\"', 'OS 1.2', "
      "'12 days', 'online', 'group-' || (?3 % 50), 'ask-at-connect', ?3 % 2, 'lab, edge,,pe')");
  if (!device.ok()) {
    std::fprintf(stderr, "setup failed: %s\n", device.error().c_str());
    std::exit(1);
  }
  for (int i = 0; i < count; ++i) {
    device->reset();
    (void)device->bind_text(1, "device-" + std::to_string(i));
    (void)device->bind_text(2, "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    (void)device->bind_int64(3, i);
    (void)device->execute();
  }
}

struct FilledInventory {
  template <typename Fill>
  explicit FilledInventory(Fill&& fill) {
    auto connection = open_inventory_database(dir);
    if (!connection.ok()) {
      std::fprintf(stderr, "setup failed: %s\n", connection.error().c_str());
      std::exit(1);
    }
    fill(*connection);
  }
  testing::TempAppDir dir;
};

}  // namespace halvion::bench
