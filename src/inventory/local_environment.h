// The variables the legacy lab profile reads: the process environment first, then the
// ".env.local" files of the directory the program was started from. A key keeps the first
// value it was given (the process environment is never overridden by a file, the first file
// never by the second, and within a file the first line of a key wins). The map is built
// afresh for every use and never written back; its values may be passwords, so they wipe
// themselves.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret_string.h"

namespace halvion {

// The back-end sub-folder of a source checkout: started from inside it, the program reads
// the checkout's ".env.local" too; started from the checkout, it reads the sub-folder's.
inline constexpr char kBackendSubfolder[] = "src";
inline constexpr char kLocalEnvironmentFileName[] = ".env.local";

enum class EnvironmentOrigin { kProcess, kFile };

class LocalEnvironment {
 public:
  // Adds `value` under `key` unless the key already has a value.
  void add_if_absent(std::string_view key, SecretString value, EnvironmentOrigin origin);

  // The value of `key`, compared exactly; null when absent.
  const SecretString* find(std::string_view key) const;
  // The value of `key` when it came from the process environment itself.
  const SecretString* find_in_process_environment(std::string_view key) const;

 private:
  struct Entry {
    SecretString value;
    EnvironmentOrigin origin;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// The ".env.local" files to read for this current directory, in order; none when the
// current directory is unknown.
std::vector<std::filesystem::path> local_environment_files(
    const std::optional<std::filesystem::path>& current_directory);

// Adds the assignments of one ".env.local" text: "KEY=value" lines, blanks around both
// trimmed, surrounding double and then single quotes removed from the value; empty lines,
// lines starting with "#" and lines without "=" are skipped. Nothing else of a shell's
// syntax is understood.
void add_local_environment_text(LocalEnvironment& environment, std::string_view text);

// The process environment, then the files of the current directory. Never fails: a file that
// is missing, unreadable or not UTF-8 is skipped.
LocalEnvironment load_local_environment();

// The same from given sources: "NAME=value" entries ending in a null pointer (like
// `environ`), and the current directory.
LocalEnvironment load_local_environment_from(
    const char* const* process_environment,
    const std::optional<std::filesystem::path>& current_directory);

}  // namespace halvion
