// Test support (GoogleTest): a fixture whose tests each get a fresh inventory database,
// opened as a command opens it, in a temporary data directory.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "store/inventory_database.h"
#include "store/testing/temp_app_dir.h"

namespace halvion::testing {

class InventoryDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_inventory_database(dir_);
    ASSERT_TRUE(opened.ok()) << opened.error();
    connection_.emplace(std::move(opened).value());
  }
  SqliteConnection& db() { return *connection_; }
  const TempAppDir& dir() const { return dir_; }

 private:
  TempAppDir dir_;
  std::optional<SqliteConnection> connection_;
};

}  // namespace halvion::testing
