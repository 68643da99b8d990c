#include "store/inventory_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/utf8.h"
#include "store/db_error.h"
#include "store/schema_upgrade.h"

namespace halvion {

namespace {

// The file holds the whole inventory and everything typed into terminals, so the folder
// and the file are private to the user whatever the umask. Only what is created here gets
// these modes; an existing folder or file keeps its own.
constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string os_error_text(int error_number) { return std::strerror(error_number); }

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir, then the mode meant: mkdir masks it with the umask.
bool make_private_directory(const std::filesystem::path& path) {
  return mkdir(path.c_str(), kDirectoryMode) == 0 && chmod(path.c_str(), kDirectoryMode) == 0;
}

// mkdir -p, giving each folder it creates mode 0700. Fails with the system's text of the
// deepest folder that could not be made.
Status create_private_directories(const std::filesystem::path& directory) {
  if (directory.native().find('\0') != std::string::npos) {
    return make_error("file name contained an unexpected NUL byte");
  }
  if (directory.empty() || is_existing_directory(directory)) return ok_status();
  if (make_private_directory(directory)) return ok_status();
  int error_number = errno;
  if (error_number == ENOENT && directory.has_relative_path()) {
    RETURN_IF_ERROR(create_private_directories(directory.parent_path()));
    if (make_private_directory(directory)) return ok_status();
    error_number = errno;
  }
  if (is_existing_directory(directory)) return ok_status();  // made meanwhile by someone else
  return make_error(os_error_text(error_number));
}

// Creates the empty database file with mode 0600 unless something is at the path already.
// SQLite takes an empty file for an empty database and gives its journal the file's mode.
// A failure here is left to SQLite's own open, which reports it with its text.
void create_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return;
  fchmod(fd, kFileMode);
  close(fd);
}

// The path as SQLite takes it: UTF-8 text without NUL characters.
Result<std::string> database_path_text(const std::filesystem::path& file) {
  const std::string& bytes = file.native();
  if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos) {
    return make_error("nul byte found in provided data at position: " + std::to_string(nul));
  }
  if (find_utf8_error(bytes)) return make_error("Invalid path: " + utf8_lossy(bytes));
  return bytes;
}

}  // namespace

Result<SqliteConnection> open_inventory_database(const AppPathResolver& paths) {
  Result<std::filesystem::path> directory = paths.app_data_dir();
  if (!directory.ok()) {
    return make_error("Could not resolve app data directory: " + directory.error());
  }
  if (Status created = create_private_directories(*directory); !created.ok()) {
    return make_error("Could not create app data directory: " + created.error());
  }
  const std::filesystem::path file = *directory / kInventoryDatabaseFileName;
  ASSIGN_OR_RETURN(const std::string path, with_inventory_db_error(database_path_text(file)));
  create_private_file(file);
  ASSIGN_OR_RETURN(SqliteConnection connection,
                   with_inventory_db_error(SqliteConnection::open(path, kInventoryOpenFlags)));
  RETURN_IF_ERROR(with_inventory_db_error(connection.set_busy_timeout(kInventoryBusyTimeoutMs)));
  // A failure here closes the connection as it goes out of scope.
  RETURN_IF_ERROR(ensure_inventory_schema(connection));
  return connection;
}

}  // namespace halvion
