// Where the program keeps its per-user data. The window, halvion-invoke and the tests all
// resolve the same folder, so a database written by one is the database of the others.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace halvion {

// The application identifier; the data folder is named after it.
inline constexpr const char kApplicationIdentifier[] = "com.ferrow.app";

// Resolves the application data directory. An interface so that another platform's
// resolver (or a test's) can stand in.
class AppPathResolver {
 public:
  virtual ~AppPathResolver() = default;
  // The folder itself, not created here. Fails with the resolver's own text
  // ("unknown path" when no base folder can be determined).
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
};

// $XDG_DATA_HOME/com.ferrow.app, or ~/.local/share/com.ferrow.app when XDG_DATA_HOME is unset
// or not absolute (as the XDG base-directory rules ask).
class XdgAppPathResolver final : public AppPathResolver {
 public:
  Result<std::filesystem::path> app_data_dir() const override;
};

}  // namespace halvion
