/*
 * Runs the resolver against the real environment variables, set for each case and put back
 * afterwards.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace halvion {
namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }
 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XdgAppPathResolver, FollowsTheXdgRules) {
  struct Case {
    const char* xdg_data_home;
    const char* home;
    const char* expected;  // nullptr: "unknown path"
  } cases[] = {
      {"/data/x", "/home/u", "/data/x/com.ferrow.app"},
      {nullptr, "/home/u", "/home/u/.local/share/com.ferrow.app"},
      {"relative/dir", "/home/u", "/home/u/.local/share/com.ferrow.app"},
      {"", "/home/u", "/home/u/.local/share/com.ferrow.app"},
  };
  for (const auto& c : cases) {
    // Both guards end with the iteration, so each case starts from the original environment.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    ScopedEnv home("HOME", c.home);
    auto dir = XdgAppPathResolver().app_data_dir();
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(dir->string(), c.expected);
  }
}

}  // namespace
}  // namespace halvion
