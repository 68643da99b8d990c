// A write transaction on one connection that rolls back unless it is committed. Writers that
// change several rows together open one, so that a failure part of the way leaves every row
// as it was.
#pragma once

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

class SqliteTransaction {
 public:
  // BEGIN IMMEDIATE: the write lock is taken here, so the busy timeout of the connection
  // applies before any statement of the transaction has written, never half-way through.
  // Failures carry SQLite's message (the caller words them).
  static Result<SqliteTransaction> begin_immediate(SqliteConnection& connection);

  SqliteTransaction(SqliteTransaction&& other) noexcept;
  SqliteTransaction& operator=(SqliteTransaction&&) = delete;
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  // COMMIT. A commit that fails (busy, say) rolls the transaction back, so nothing of it
  // stays applied and the connection is left without a transaction.
  Status commit();

 private:
  explicit SqliteTransaction(SqliteConnection& connection) : connection_(&connection) {}
  void roll_back();

  SqliteConnection* connection_;  // null once committed, rolled back or moved from
};

}  // namespace halvion
