#include "platform/url_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/web_process_environment.h"

namespace halvion {
namespace {

namespace fs = std::filesystem;

constexpr char kEngineVariable[] = "JSC_useGenerationalGC";

// A desktop whose default browser is a script that writes the environment it was started with
// to a file named after the address's last part.
class FakeBrowserDesktop {
 public:
  FakeBrowserDesktop() {
    std::string pattern = (fs::temp_directory_path() / "halvion-opener.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    const fs::path script = root_ / "browser.sh";
    // Named after the address's last part, written whole at once.
    std::ofstream(script) << "#!/bin/sh\nenv > \"" << root_.string() << "/env.$$\" && mv \""
                          << root_.string() << "/env.$$\" \"" << root_.string()
                          << "/launch-${1##*/}\"\n";
    chmod(script.c_str(), 0755);
    std::ofstream(root_ / "data/applications/halvion-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=halvion-test-browser.desktop\n";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~FakeBrowserDesktop() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The environment the browser opening ".../{name}" had, once it has written it.
  std::string environment_of_launch(const std::string& name) const {
    const fs::path file = root_ / ("launch-" + name);
    for (int waited = 0; waited < 300 && !fs::exists(file); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return "\n" + text.str();
  }

 private:
  fs::path root_;
};

TEST(UrlOpener, TheBrowserGetsTheUsersEnvironmentWithoutWhatWasSetForTheWebProcesses) {
  FakeBrowserDesktop desktop;
  setenv("HALVION_TEST_USER_VARIABLE", "kept", 1);
  GioUrlOpener opener;

  // Set by the user: it stays theirs, and the browser gets it.
  setenv(kEngineVariable, "true", 1);
  set_for_web_processes(kEngineVariable, "false");
  ASSERT_TRUE(opener.open_and_wait("http://example.test/one").ok());
  const std::string users = desktop.environment_of_launch("one");
  EXPECT_NE(users.find("\nJSC_useGenerationalGC=true\n"), std::string::npos) << users;

  // Set by the program for its web processes only.
  unsetenv(kEngineVariable);
  set_for_web_processes(kEngineVariable, "false");
  EXPECT_STREQ(getenv(kEngineVariable), "false");
  ASSERT_TRUE(opener.open_and_wait("http://example.test/two").ok());
  const std::string programs = desktop.environment_of_launch("two");
  EXPECT_EQ(programs.find("JSC_useGenerationalGC"), std::string::npos) << programs;
  EXPECT_NE(programs.find("\nHALVION_TEST_USER_VARIABLE=kept\n"), std::string::npos) << programs;
}

}  // namespace
}  // namespace halvion
