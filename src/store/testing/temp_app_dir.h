// Test support: a fresh temporary folder that stands in for the application data
// directory, removed with everything in it at the end of the scope. Tests of any folder
// that opens the inventory database use it in place of the user's own data folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/app_paths.h"

namespace halvion::testing {

class TempAppDir final : public AppPathResolver {
 public:
  TempAppDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvion-store.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempAppDir() override {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempAppDir(const TempAppDir&) = delete;
  TempAppDir& operator=(const TempAppDir&) = delete;

  // The temporary folder itself; the data directory lies below it and does not exist yet.
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / "share" / "com.ferrow.app"; }
  std::filesystem::path database_file() const { return data_dir() / "ferrow-inventory.sqlite3"; }

  Result<std::filesystem::path> app_data_dir() const override { return data_dir(); }

 private:
  std::filesystem::path root_;
};

}  // namespace halvion::testing
