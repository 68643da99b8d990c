// Test support: a fresh data folder for each test, the real halvion-invoke program run over
// it, and the database file the commands left behind opened for probes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "invoke_process.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"

namespace halvion::testing {

class InventoryInvokeTest : public ::testing::Test {
 protected:
  std::vector<InvokeAnswer> invoke(const std::vector<InvokeCall>& calls) {
    return run_halvion_invoke(dir_.root() / "share", calls);
  }
  InvokeAnswer invoke(const std::string& cmd, const std::string& args_json = "{}") {
    return invoke_once(dir_.root() / "share", cmd, args_json);
  }
  // The program's database file, opened as a command opens it.
  SqliteConnection db() {
    auto opened = open_inventory_database(dir_);
    if (!opened.ok()) throw std::runtime_error(opened.error());
    return std::move(opened).value();
  }
  std::vector<std::string> rows(const std::string& sql) {
    SqliteConnection connection = db();
    return testing::rows(connection, sql);
  }
  void run_sql(const std::string& sql) {
    SqliteConnection connection = db();
    testing::run(connection, sql);
  }

 private:
  TempAppDir dir_;
};

}  // namespace halvion::testing
