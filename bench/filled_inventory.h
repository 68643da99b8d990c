// An inventory database in a temporary data folder, opened as a command opens it and filled
// once by the benchmark's own `fill`; removed with the folder at exit. A failed open ends the
// program: nothing could be measured.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "store/inventory_database.h"
#include "store/sqlite_connection.h"
#include "store/testing/temp_app_dir.h"

namespace halvion::bench {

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
