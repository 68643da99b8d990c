/*
 * Ties a SQLite transaction to an object's lifetime, so leaving the scope without a successful
 * commit undoes it. connection_ doubles as the marker of an open transaction: commit and roll_back
 * clear it, which makes a later rollback do nothing.
 */
#include "store/sqlite_transaction.h"

#include <utility>

namespace halvion {

Result<SqliteTransaction> SqliteTransaction::begin_immediate(SqliteConnection& connection) {
  RETURN_IF_ERROR(connection.execute_batch("BEGIN IMMEDIATE"));
  return SqliteTransaction(connection);
}

// Clearing the source keeps its destructor from rolling back the transaction that the new object
// now holds.
SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

SqliteTransaction::~SqliteTransaction() { roll_back(); }

Status SqliteTransaction::commit() {
  if (connection_ == nullptr) return make_error("cannot commit - no transaction is active");
  Status committed = connection_->execute_batch("COMMIT");
  if (committed.ok()) {
    connection_ = nullptr;
    return committed;
  }
  roll_back();
  return committed;
}

void SqliteTransaction::roll_back() {
  if (connection_ == nullptr) return;
  // SQLite ends a transaction by itself after some failures (a full disk, an I/O error).
  if (connection_->in_transaction()) (void)connection_->execute_batch("ROLLBACK");
  connection_ = nullptr;
}

}  // namespace halvion
