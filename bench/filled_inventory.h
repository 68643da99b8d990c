// An inventory database in a temporary data folder, opened as a command opens it and filled
// once by the benchmark's own `fill`; removed with the folder at exit. A failed open ends the
// program: nothing could be measured.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/inventory_database.h"
#include "store/sqlite_connection.h"
#include "store/testing/sql_probe.h"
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

// The Completed Work Session 'ws-bench' with `kBenchTimelineEvents` output_received timeline
// events of about 300 bytes each on the device core-r1, written in one transaction.
constexpr int kBenchTimelineEvents = 10000;

inline void insert_bench_timeline(SqliteConnection& connection) {
  testing::run(connection,
               "INSERT INTO work_sessions (id, session_type, reference, status, started_at, "
               "ended_at) VALUES ('ws-bench', 'Troubleshooting', 'INC-1', 'Completed', "
               "'2024-05-01 10:00:00', '2024-05-01 18:00:00');"
               "BEGIN;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
               "INSERT INTO operational_timeline_events (id, work_session_id, event_type, "
               "device_id, hostname, management_ip, terminal_session_id, command, output, "
               "raw_terminal_output, output_summary_json, summary, occurred_at) "
               "SELECT 'tl-' || i, 'ws-bench', 'output_received', 'core-r1', 'core-r1', "
               "'10.0.0.1', 'wst-1', 'show interfaces ' || i, "
               "'Gi0/' || (i % 48) || '  up  up  10.0.0.' || (i % 250) || '/30  \"core\" link'"
               " || char(10) || printf('%.240c', '-') || char(10) || 'Last input 00:00:0'"
               " || (i % 10), '', '{\"outputLines\":3,\"outputBytes\":300,\"hasOutput\":true,"
               "\"hasError\":false,\"hasWarning\":false,\"truncated\":false}', "
               "'Output of show interfaces', "
               "strftime('%Y-%m-%d %H:%M:%S', '2024-05-01 10:00:00', '+' || i || ' seconds') "
               "FROM n;"
               "COMMIT;");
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
