// Test support: a fresh data folder for each test, the real halvion-invoke program run over
// it, and the database file the commands left behind opened for probes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "invoke_process.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"

namespace halvion::testing {

// The program's data folder lies below XDG_DATA_HOME, which is `share` in a TempAppDir.
inline std::filesystem::path invoke_data_home(const TempAppDir& dir) { return dir.root() / "share"; }

// The program's database file in `dir`, opened as a command opens it.
inline SqliteConnection open_invoked_inventory(const TempAppDir& dir) {
  auto opened = open_inventory_database(dir);
  if (!opened.ok()) throw std::runtime_error(opened.error());
  return std::move(opened).value();
}

class InventoryInvokeTest : public ::testing::Test {
 protected:
  std::vector<InvokeAnswer> invoke(const std::vector<InvokeCall>& calls) {
    return run_halvion_invoke(invoke_data_home(dir_), calls);
  }
  InvokeAnswer invoke(const std::string& cmd, const std::string& args_json = "{}") {
    return invoke_once(invoke_data_home(dir_), cmd, args_json);
  }
  // The program's database file, opened as a command opens it.
  SqliteConnection db() { return open_invoked_inventory(dir_); }
  std::vector<std::string> rows(const std::string& sql) {
    SqliteConnection connection = db();
    return testing::rows(connection, sql);
  }
  // The data folder's root (XDG_DATA_HOME is its `share`).
  const TempAppDir& dir() const { return dir_; }
  void run_sql(const std::string& sql) {
    SqliteConnection connection = db();
    testing::run(connection, sql);
  }

 private:
  TempAppDir dir_;
};

}  // namespace halvion::testing
