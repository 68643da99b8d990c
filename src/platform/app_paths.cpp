/*
 * Finds the per-user data folder from the environment, with the password database as the last
 * resort for the home directory.
 */
#include "platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace halvion {

namespace {

std::filesystem::path home_directory() {
  // A relative or empty HOME is passed over, so the result is either absolute or empty.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                  entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> XdgAppPathResolver::app_data_dir() const {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    std::filesystem::path home = home_directory();
    // An empty home would turn the fallback into a relative path, so it is an error.
    if (home.empty()) return make_error("unknown path");
    base = home / ".local" / "share";
  }
  return base / kApplicationIdentifier;
}

}  // namespace halvion
