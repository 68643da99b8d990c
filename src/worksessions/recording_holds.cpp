#include "worksessions/recording_holds.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace halvion {
namespace {

// FNV-1a, 64 bits: stable across programs and releases, and a file name of 16 hex digits.
std::string digest_name(std::string_view id) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : id) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(hash));
  return name;
}

// The files this program holds, each open with its lock.
struct Holds {
  std::mutex mutex;
  std::map<std::filesystem::path, int> open_files;
};

Holds& holds() {
  static Holds instance;
  return instance;
}

int open_lock_file(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Removes a held file and lets go of its lock; removed while still locked, so that no one
// takes the lock of a file about to go. Returns the next held file.
using HeldFile = std::map<std::filesystem::path, int>::iterator;
HeldFile let_go(Holds& all, HeldFile held) {
  ::unlink(held->first.c_str());
  ::close(held->second);
  return all.open_files.erase(held);
}

}  // namespace

std::filesystem::path recording_lock_file(const std::filesystem::path& data_dir, std::string_view id) {
  return data_dir / kRecordingLocksFolder / digest_name(id);
}

Status hold_recording(const std::filesystem::path& data_dir, std::string_view id) {
  const std::filesystem::path file = recording_lock_file(data_dir, id);
  Holds& all = holds();
  std::lock_guard lock(all.mutex);
  if (all.open_files.contains(file)) return ok_status();
  const std::filesystem::path folder = file.parent_path();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return make_error("Could not create " + folder.string() + ": " + std::strerror(errno));
  }
  const int fd = open_lock_file(file);
  if (fd < 0) return make_error("Could not open " + file.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return make_error("Session history " + std::string(id) + " is being recorded by another Halvion.");
  }
  all.open_files.emplace(file, fd);
  return ok_status();
}

void release_recording(const std::filesystem::path& data_dir, std::string_view id) {
  const std::filesystem::path file = recording_lock_file(data_dir, id);
  Holds& all = holds();
  std::lock_guard lock(all.mutex);
  const auto held = all.open_files.find(file);
  if (held != all.open_files.end()) let_go(all, held);
}

void release_all_recordings(const std::filesystem::path& data_dir) {
  const std::filesystem::path folder = data_dir / kRecordingLocksFolder;
  Holds& all = holds();
  std::lock_guard lock(all.mutex);
  for (auto it = all.open_files.begin(); it != all.open_files.end();) {
    if (it->first.parent_path() != folder) {
      ++it;
      continue;
    }
    it = let_go(all, it);
  }
}

bool recording_is_held(const std::filesystem::path& data_dir, std::string_view id) {
  const std::filesystem::path file = recording_lock_file(data_dir, id);
  {
    Holds& all = holds();
    std::lock_guard lock(all.mutex);
    if (all.open_files.contains(file)) return true;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno != ENOENT;  // no file: nobody holds it
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

}  // namespace halvion
