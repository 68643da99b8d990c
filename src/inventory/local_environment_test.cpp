/*
 * Checks parsing, precedence and the choice of files, first on texts and paths alone, then on real
 * files in a temporary folder that the fixture creates and deletes. Lookups mostly go through
 * value_or_absent, which turns a result into one comparable string. The folder tests pass their
 * own process list and directory to load_local_environment_from, except the last, which changes
 * the real ones and puts them back.
 */
#include "inventory/local_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "inventory/local_environment_testing.h"

namespace halvion {
namespace {

// The brackets make blanks at the ends visible and tell an empty value, "[]", from a missing key,
// "absent".
std::string value_or_absent(const LocalEnvironment& environment, std::string_view key) {
  const SecretString* value = environment.find(key);
  return value ? "[" + std::string(value->view()) + "]" : "absent";
}

TEST(LocalEnvironmentText, ReadsKeyValueLinesAndNothingMore) {
  const LocalEnvironment environment = environment_of(
      {},
      "  SPACED  =  \"quoted value\"  \n"
      "EQUALS=a=b=c\n"
      "# COMMENTED=1\n"
      "NO_EQUALS_SIGN\n"
      "\n"
      "CRLF=line end\r\n"
      "SINGLE='single'\n"
      "MIXED=\"'both'\"\n"
      "REPEATED=\"\"twice\"\"\n"
      "INNER=\" kept \"\n"
      "EMPTY=\n"
      " = no key\n"
      "export EXPORTED=1\n"
      "FIRST=one\n"
      "FIRST=two\n"
      "TAIL=no final line feed");
  // Some keys look odd because the parser takes everything before the first "=": " = no key" is
  // stored under the empty key, and "export EXPORTED=1" under "export EXPORTED", so EXPORTED
  // itself is absent. INNER keeps the blanks inside its quotes, and FIRST keeps its first value.
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {
      {"SPACED", "[quoted value]"},
      {"EQUALS", "[a=b=c]"},
      {"COMMENTED", "absent"},
      {"# COMMENTED", "absent"},
      {"NO_EQUALS_SIGN", "absent"},
      {"CRLF", "[line end]"},
      {"SINGLE", "[single]"},
      {"MIXED", "[both]"},
      {"REPEATED", "[twice]"},
      {"INNER", "[ kept ]"},
      {"EMPTY", "[]"},
      {"", "[no key]"},
      {"export EXPORTED", "[1]"},
      {"EXPORTED", "absent"},
      {"FIRST", "[one]"},
      {"TAIL", "[no final line feed]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_or_absent(environment, c.key), c.expected) << "key " << c.key;
  }
}

TEST(LocalEnvironmentText, NeverOverridesTheProcessEnvironment) {
  const LocalEnvironment environment =
      environment_of({"SHARED= from process ", "ONLY_PROCESS=p"}, "SHARED=from file\nONLY_FILE=f\n");
  // The blanks show that the process value was neither replaced nor trimmed.
  EXPECT_EQ(value_or_absent(environment, "SHARED"), "[ from process ]");
  EXPECT_EQ(value_or_absent(environment, "ONLY_FILE"), "[f]");
  EXPECT_NE(environment.find_in_process_environment("ONLY_PROCESS"), nullptr);
  // The key is in the map, as the lookup above shows, but its origin is the file.
  EXPECT_EQ(environment.find_in_process_environment("ONLY_FILE"), nullptr);
}

// Only path arithmetic is tested, so these directories need not exist.
TEST(LocalEnvironmentFiles, DependOnWhetherStartedInsideTheBackendFolder) {
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(local_environment_files(std::filesystem::path("/work/project")),
            (Paths{"/work/project/.env.local", "/work/project/src/.env.local"}));
  EXPECT_EQ(local_environment_files(std::filesystem::path("/work/project/src")),
            (Paths{"/work/project/src/.env.local", "/work/project/.env.local"}));
  // The root has an empty file name, so it counts as outside the back-end folder.
  EXPECT_EQ(local_environment_files(std::filesystem::path("/")),
            (Paths{"/.env.local", "/src/.env.local"}));
  EXPECT_EQ(local_environment_files(std::nullopt), Paths{});
}

class LocalEnvironmentFolder : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/halvion-env-XXXXXX";
    // A failure here also keeps the test body from running.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "src");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::filesystem::path& path, std::string_view text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a test loads it.
    std::ofstream(path, std::ios::binary) << text;
  }

  std::filesystem::path root_;
};

// SHARED is set in all three places, so its value tells which source won: the process if it has
// the key, otherwise the file of the starting directory. PROJECT and BACKEND show that the losing
// files are still read.
TEST_F(LocalEnvironmentFolder, ReadsTheProjectAndBackendFilesInOrder) {
  write(root_ / ".env.local", "PROJECT=p\nSHARED=from project\n");
  write(root_ / "src" / ".env.local", "BACKEND=b\nSHARED=from backend\n");
  const char* process[] = {"SHARED=from process", nullptr};

  const LocalEnvironment from_project = load_local_environment_from(process, root_);
  EXPECT_EQ(value_or_absent(from_project, "PROJECT"), "[p]");
  EXPECT_EQ(value_or_absent(from_project, "BACKEND"), "[b]");
  EXPECT_EQ(value_or_absent(from_project, "SHARED"), "[from process]");

  // An empty process list, so that the files alone compete for SHARED.
  const char* none[] = {nullptr};
  EXPECT_EQ(value_or_absent(load_local_environment_from(none, root_), "SHARED"),
            "[from project]");
  // Starting in "src" reverses the order of the two files.
  const LocalEnvironment from_backend = load_local_environment_from(none, root_ / "src");
  EXPECT_EQ(value_or_absent(from_backend, "PROJECT"), "[p]");
  EXPECT_EQ(value_or_absent(from_backend, "SHARED"), "[from backend]");
}

TEST_F(LocalEnvironmentFolder, SkipsFilesItCannotReadAsText) {
  // The byte 0xff never occurs in UTF-8, so the whole file is dropped, not just this line.
  write(root_ / ".env.local", "NOT_UTF8=\xff\xfe\n");
  // A directory under the file's name is not a regular file and must be skipped without an error.
  std::filesystem::create_directory(root_ / "src" / ".env.local");
  const char* none[] = {nullptr};
  EXPECT_EQ(value_or_absent(load_local_environment_from(none, root_), "NOT_UTF8"), "absent");

  // A pipe in the file's place would block a reader forever.
  std::filesystem::remove(root_ / ".env.local");
  // mkfifo fails when the path exists, hence the removal before it.
  ASSERT_EQ(mkfifo((root_ / ".env.local").c_str(), 0600), 0);
  std::filesystem::remove(root_ / "src" / ".env.local");
  write(root_ / "src" / ".env.local", "AFTER_PIPE=read\n");
  // Finding the second file's key proves that the pipe neither blocked the load nor ended it.
  EXPECT_EQ(value_or_absent(load_local_environment_from(none, root_), "AFTER_PIPE"), "[read]");
}

TEST_F(LocalEnvironmentFolder, LoadsTheRealProcessEnvironmentAndCurrentDirectory) {
  write(root_ / ".env.local", "HALVION_TEST_FROM_FILE=file\n");
  setenv("HALVION_TEST_FROM_PROCESS", "process", 1);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is restored right after the load,
  // before a check can fail and before TearDown deletes the folder.
  std::filesystem::current_path(root_);
  const LocalEnvironment environment = load_local_environment();
  std::filesystem::current_path(previous);
  unsetenv("HALVION_TEST_FROM_PROCESS");
  // Both sources are already restored here, so the values must come from the loaded object itself.
  EXPECT_EQ(value_or_absent(environment, "HALVION_TEST_FROM_PROCESS"), "[process]");
  EXPECT_EQ(value_or_absent(environment, "HALVION_TEST_FROM_FILE"), "[file]");
}

}  // namespace
}  // namespace halvion
