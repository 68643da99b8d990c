#include "worksessions/recording_holds.h"

#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "store/db_error.h"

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

// How many times a hold starts again on a file that holders before it kept removing; each
// start means another program took and let go of the recording in between.
constexpr int kHoldAttempts = 100;

// The files this program holds, each open with its lock.
struct Holds {
  std::mutex mutex;
  std::map<std::filesystem::path, int> open_files;
};

Holds& holds() {
  static Holds instance;
  return instance;
}

// The file as the data folder names it, in error texts: "recordings/{digest}.lock".
std::string relative_name(const std::filesystem::path& file) {
  return std::string(kRecordingLocksFolder) + "/" + file.filename().string();
}

std::string store_failure(const char* step, const std::string& what, int error_number) {
  return std::string(kInventoryDbErrorPrefix) + "could not " + step + " " + what + ": " +
         std::strerror(error_number);
}

struct flock whole_file_lock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;  // l_start 0 and l_len 0: the whole file, however long
}

// Whether `file` still names the file open as `fd`.
bool names_open_file(const std::filesystem::path& file, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The lock of the file `file` names, checked to be that file's: the descriptor that holds it,
// or the refusal.
struct TakenFile {
  int fd = -1;
  RecordingHold refusal;
};

TakenFile take_file(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < kHoldAttempts; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      return {-1, {RecordingHold::Outcome::unavailable,
                   store_failure("open", relative_name(file), errno)}};
    }
    struct flock lock = whole_file_lock(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      const int error_number = errno;
      ::close(fd);
      if (error_number == EAGAIN || error_number == EACCES) {
        return {-1, {RecordingHold::Outcome::held_by_another, {}}};
      }
      return {-1, {RecordingHold::Outcome::unavailable,
                   store_failure("lock", relative_name(file), error_number)}};
    }
    if (names_open_file(file, fd)) return {fd, {}};
    // The holder before let go and removed the file after it was opened here: the lock is on
    // a file nobody looks at any more.
    ::close(fd);
  }
  return {-1, {RecordingHold::Outcome::held_by_another, {}}};
}

// Removes a held file and lets go of its lock; removed while still locked, so that a program
// that opened it meanwhile finds, once it has the lock, that the path names another file.
void remove_and_close(const std::filesystem::path& file, int fd) {
  ::unlink(file.c_str());
  ::close(fd);
}

using HeldFile = std::map<std::filesystem::path, int>::iterator;
HeldFile let_go(Holds& all, HeldFile held) {
  remove_and_close(held->first, held->second);
  return all.open_files.erase(held);
}

// Holds take at most half of the descriptors the program may have open.
bool another_hold_fits(std::size_t held) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return held < limit.rlim_cur / 2;
}

}  // namespace

std::filesystem::path recording_lock_file(const std::filesystem::path& data_dir, std::string_view id) {
  return data_dir / kRecordingLocksFolder / digest_name(id);
}

RecordingHold hold_recording(const std::filesystem::path& data_dir, std::string_view id) {
  const std::filesystem::path file = recording_lock_file(data_dir, id);
  Holds& all = holds();
  std::lock_guard lock(all.mutex);
  if (all.open_files.contains(file)) return {};
  if (!another_hold_fits(all.open_files.size())) {
    return {RecordingHold::Outcome::unavailable,
            std::string(kInventoryDbErrorPrefix) +
                "the program holds as many recordings as its limit of open files allows"};
  }
  if (::mkdir(file.parent_path().c_str(), 0700) != 0 && errno != EEXIST) {
    return {RecordingHold::Outcome::unavailable,
            store_failure("create", kRecordingLocksFolder, errno)};
  }
  TakenFile taken = take_file(file);
  if (taken.fd < 0) {
    if (taken.refusal.outcome == RecordingHold::Outcome::held_by_another) {
      taken.refusal.why =
          "Session history " + std::string(id) + " is being recorded by another Halvion.";
    }
    return taken.refusal;
  }
  all.open_files.emplace(file, taken.fd);
  return {};
}

void log_recording_hold_unavailable(const std::string& why) {
  static std::atomic<bool> logged{false};
  if (logged.exchange(true)) return;
  std::fprintf(stderr,
               "%s: session history recordings are stored without their hold, so that a window "
               "started meanwhile may end one still under way: %s\n",
               program_invocation_short_name, why.c_str());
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
  // Asks who holds it without taking a lock, which would turn away a program starting to.
  struct flock lock = whole_file_lock(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

void remove_free_recording_file(const std::filesystem::path& data_dir, std::string_view id) {
  const std::filesystem::path file = recording_lock_file(data_dir, id);
  {
    Holds& all = holds();
    std::lock_guard lock(all.mutex);
    if (all.open_files.contains(file)) return;
  }
  struct stat named {};
  if (::lstat(file.c_str(), &named) != 0) return;
  const TakenFile taken = take_file(file);
  if (taken.fd >= 0) remove_and_close(file, taken.fd);
}

}  // namespace halvion
