// One transaction on a connection, owned: begun when made, rolled back when dropped without
// a commit. Deferred transactions give a read a consistent snapshot; immediate ones take the
// write lock before the first read, so that a check and the write it allows cannot be split
// by another connection's write.
#pragma once

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

enum class TransactionMode { deferred, immediate };

class SqlTransaction {
 public:
  // "BEGIN DEFERRED" or "BEGIN IMMEDIATE"; an immediate begin waits out the busy timeout
  // for another writer. Failures carry SQLite's message (the caller adds the prefix).
  static Result<SqlTransaction> begin(SqliteConnection& connection, TransactionMode mode);

  SqlTransaction(SqlTransaction&& other) noexcept;
  SqlTransaction& operator=(SqlTransaction&&) = delete;
  SqlTransaction(const SqlTransaction&) = delete;
  ~SqlTransaction();

  // "COMMIT". A failed commit is rolled back when SQLite left the transaction open, so the
  // connection never stays inside a half-done transaction.
  Status commit();

 private:
  explicit SqlTransaction(SqliteConnection& connection) : connection_(&connection) {}
  void roll_back_if_open();

  SqliteConnection* connection_;  // null once committed, rolled back or moved from
};

}  // namespace halvion
