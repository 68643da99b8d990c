// One SQLite connection, owned: dropping it closes the connection. Used by one command on
// one thread at a time (it is opened without a connection mutex). Failures carry SQLite's
// own message, copied out before the next call on the handle.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/sqlite_statement.h"

namespace halvion {

class SqliteConnection {
 public:
  // Opens `path` (UTF-8) with `flags` and extended result codes. When SQLite cannot open the
  // file the failure reads "unable to open database file: {path}".
  static Result<SqliteConnection> open(const std::string& path, int flags);

  SqliteConnection(SqliteConnection&&) noexcept = default;
  SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

  Status set_busy_timeout(int milliseconds);

  // Runs every statement of `sql` in turn; the first failure ends the batch and the
  // statements before it stay applied.
  Status execute_batch(const char* sql);

  // SQL is constant text with ?N parameters, never built from input.
  Result<SqliteStatement> prepare(std::string_view sql);

  std::int64_t changes() const;
  // Whether a transaction is open. SQLite ends one by itself after some failures (a full
  // disk, an I/O error), so a caller that goes on after a failed statement asks here.
  bool in_transaction() const { return sqlite3_get_autocommit(connection_.get()) == 0; }
  sqlite3* raw() const { return connection_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
  };
  explicit SqliteConnection(sqlite3* connection) : connection_(connection) {}

  Error last_error() const;

  std::unique_ptr<sqlite3, Closer> connection_;
};

}  // namespace halvion
