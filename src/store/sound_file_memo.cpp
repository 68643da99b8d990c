/*
 * Keeps a table, for the life of the process, from database file name to the change counter at
 * which the file was found sound. A caller reads the counter from the file's header, asks whether
 * it matches the remembered one, and after a check that found nothing stores it. Connections share
 * the table, so lookups and updates hold its mutex.
 */
#include "store/sound_file_memo.h"

#include <map>
#include <mutex>
#include <string>

namespace halvion {
namespace {

constexpr int kHeaderBytes = 28;          // through the change counter
constexpr int kChangeCounterOffset = 24;  // 4 bytes, big-endian
constexpr int kWriteVersionOffset = 18;   // 2 in write-ahead-log mode

struct Memo {
  std::mutex mutex;
  std::map<std::string, std::uint32_t, std::less<>> counters;  // by file name
};

Memo& memo() {
  static Memo instance;
  return instance;
}

}  // namespace

std::string database_file_name(SqliteConnection& connection) {
  const char* name = sqlite3_db_filename(connection.raw(), "main");
  return name != nullptr ? name : "";
}

std::optional<std::uint32_t> read_file_change_counter(SqliteConnection& connection) {
  sqlite3_file* file = nullptr;
  // A database with no open file behind it can have null methods, which must not be called.
  if (sqlite3_file_control(connection.raw(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return std::nullopt;
  }
  unsigned char header[kHeaderBytes] = {};
  // A file shorter than 28 bytes gives a short-read error, so an empty new file has no counter.
  if (file->pMethods->xRead(file, header, kHeaderBytes, 0) != SQLITE_OK) return std::nullopt;
  // The byte after the write version is the read version; 2 in either means write-ahead logging.
  if (header[kWriteVersionOffset] == 2 || header[kWriteVersionOffset + 1] == 2) return std::nullopt;
  const unsigned char* counter = header + kChangeCounterOffset;
  // Bytes 0, 0, 1, 2 give 258.
  return (std::uint32_t{counter[0]} << 24) | (std::uint32_t{counter[1]} << 16) |
         (std::uint32_t{counter[2]} << 8) | std::uint32_t{counter[3]};
}

bool found_sound_at(SqliteConnection& connection, std::uint32_t counter) {
  const std::string name = database_file_name(connection);
  if (name.empty()) return false;
  Memo& all = memo();
  std::lock_guard lock(all.mutex);
  const auto found = all.counters.find(name);
  // Equality is needed: a lower counter also means another state of the file.
  return found != all.counters.end() && found->second == counter;
}

void remember_sound_at(SqliteConnection& connection, std::uint32_t counter) {
  const std::string name = database_file_name(connection);
  if (name.empty()) return;
  Memo& all = memo();
  std::lock_guard lock(all.mutex);
  all.counters.insert_or_assign(name, counter);
}

}  // namespace halvion
