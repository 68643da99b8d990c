/*
 * Turns calls on one SQLite handle into Result and Status values. open produces the connection
 * that the other methods work on, and a failure is turned into its own string before the handle is
 * used again or closed. A statement from prepare holds a plain pointer to the same handle without
 * owning it.
 */
#include "store/sqlite_connection.h"

namespace halvion {

Result<SqliteConnection> SqliteConnection::open(const std::string& path, int flags) {
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  // Even a failed open hands back a handle (unless memory ran out); it holds the message and
  // must be closed.
  SqliteConnection connection(handle);
  if (code == SQLITE_OK) return connection;
  std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
  // The low byte of an extended code is its primary code: SQLITE_CANTOPEN_ISDIR is 526 = 2 * 256 +
  // 14, and 14 is SQLITE_CANTOPEN.
  if ((code & 0xFF) == SQLITE_CANTOPEN) message += ": " + path;
  return make_error(std::move(message));
}

Error SqliteConnection::last_error() const { return make_error(sqlite3_errmsg(connection_.get())); }

Status SqliteConnection::set_busy_timeout(int milliseconds) {
  if (sqlite3_busy_timeout(connection_.get(), milliseconds) != SQLITE_OK) return last_error();
  return ok_status();
}

Status SqliteConnection::execute_batch(const char* sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(connection_.get(), sql, nullptr, nullptr, &message);
  if (code == SQLITE_OK) return ok_status();
  std::string text = message ? message : sqlite3_errstr(code);
  sqlite3_free(message);
  return make_error(std::move(text));
}

Result<SqliteStatement> SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed because a view need not end in a zero byte. The null tail pointer means
  // SQL after the first statement is ignored.
  const int code = sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()),
                                      &statement, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(statement);
    return last_error();
  }
  return SqliteStatement(connection_.get(), statement);
}

std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(connection_.get()); }

}  // namespace halvion
