/*
 * Gathers variables from the process and then from ".env.local" files into one map, and answers
 * lookups in it. load_local_environment finds the current directory and hands over to
 * load_local_environment_from, which adds the process entries, reads each file whole and passes
 * its text to the line parser. Precedence rests on that order alone: add_if_absent ignores a key
 * already present, so a later source can only fill gaps.
 */
#include "inventory/local_environment.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "base/unicode_text.h"
#include "base/utf8.h"

// Must stay outside the namespace to name the C library's variable.
extern char** environ;

namespace halvion {
namespace {

// Removes every such quote at either end, paired or not: ""twice"" gives twice. The result is a
// view into the same text.
std::string_view trim_all(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) text.remove_prefix(1);
  while (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return text;
}

// The whole file, or nothing when it cannot be read as UTF-8 text. Only regular files: a pipe
// in the file's place would block the connect that is waiting for the login.
std::optional<SecretString> read_text_file(const std::filesystem::path& path) {
  std::error_code error;
  // The error-code overloads keep a missing or unreadable path from throwing.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Sized once, so that no copy of a password is left behind by a growing buffer.
  SecretString contents(std::string(static_cast<std::size_t>(size), '\0'));
  in.read(contents.data(), static_cast<std::streamsize>(size));
  // A file that shrank after it was measured gives a short count and is dropped, since its last
  // value could be cut off.
  if (static_cast<std::uintmax_t>(in.gcount()) != size || find_utf8_error(contents.view())) {
    return std::nullopt;
  }
  return contents;
}

}  // namespace

void LocalEnvironment::add_if_absent(std::string_view key, SecretString value,
                                     EnvironmentOrigin origin) {
  // An existing key keeps both its value and its origin.
  if (entries_.find(key) != entries_.end()) return;
  entries_.emplace(std::string(key), Entry{std::move(value), origin});
}

const SecretString* LocalEnvironment::find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.value;
}

const SecretString* LocalEnvironment::find_in_process_environment(std::string_view key) const {
  auto it = entries_.find(key);
  // A key that came from a file is reported as absent here, although find returns it.
  if (it == entries_.end() || it->second.origin != EnvironmentOrigin::kProcess) return nullptr;
  return &it->second.value;
}

std::vector<std::filesystem::path> local_environment_files(
    const std::optional<std::filesystem::path>& current_directory) {
  std::vector<std::filesystem::path> files;
  if (!current_directory) return files;
  const std::filesystem::path& dir = *current_directory;
  files.push_back(dir / kLocalEnvironmentFileName);
  // The directory's own file comes first and so wins. From "/a/src" the order is "/a/src", then
  // "/a"; from "/a" it is "/a", then "/a/src".
  if (dir.filename() == kBackendSubfolder) {
    // A bare "src" has no parent path and yields one file.
    if (dir.has_parent_path() && dir.parent_path() != dir) {
      files.push_back(dir.parent_path() / kLocalEnvironmentFileName);
    }
  } else {
    files.push_back(dir / kBackendSubfolder / kLocalEnvironmentFileName);
  }
  return files;
}

void add_local_environment_text(LocalEnvironment& environment, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Advances before the checks below, so that their continue cannot loop forever on one line. A
    // last line without a line feed leaves the text empty.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    // Also drops the carriage return of a CRLF line.
    line = trim_unicode_whitespace(line);
    if (line.empty() || line.front() == '#') continue;
    // Only the first "=" splits: A=b=c gives key A and value b=c.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim_unicode_whitespace(line.substr(0, equals));
    // Checked before the value is put into a SecretString that add_if_absent would discard.
    if (environment.find(key) != nullptr) continue;
    std::string_view value = trim_unicode_whitespace(line.substr(equals + 1));
    // The order matters: "'both'" loses both kinds, but '"x"' keeps its double quotes because they
    // are not outermost when those are trimmed. Blanks inside the quotes survive, as trimming came
    // earlier.
    value = trim_all(trim_all(value, '"'), '\'');
    environment.add_if_absent(key, SecretString(value), EnvironmentOrigin::kFile);
  }
}

LocalEnvironment load_local_environment_from(
    const char* const* process_environment,
    const std::optional<std::filesystem::path>& current_directory) {
  LocalEnvironment environment;
  // Values are stored untrimmed, unlike those from files. A null list counts as empty.
  for (const char* const* entry = process_environment; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    environment.add_if_absent(text.substr(0, equals), SecretString(text.substr(equals + 1)),
                              EnvironmentOrigin::kProcess);
  }
  for (const std::filesystem::path& file : local_environment_files(current_directory)) {
    if (std::optional<SecretString> contents = read_text_file(file)) {
      add_local_environment_text(environment, contents->view());
    }
  }
  return environment;
}

LocalEnvironment load_local_environment() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  std::optional<std::filesystem::path> current_directory;
  // When the directory cannot be determined, the process variables alone are loaded.
  if (!error) current_directory = std::move(current);
  return load_local_environment_from(environ, current_directory);
}

}  // namespace halvion
