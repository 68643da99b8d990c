/*
 * Ties a transaction to an object's lifetime. The connection pointer doubles as the open flag:
 * begin sets it, and commit, rollback or a move clears it, so the destructor acts only for the
 * object that still owns the transaction.
 */
#include "store/sql_transaction.h"

#include <utility>

namespace halvion {

Result<SqlTransaction> SqlTransaction::begin(SqliteConnection& connection, TransactionMode mode) {
  RETURN_IF_ERROR(connection.execute_batch(mode == TransactionMode::immediate ? "BEGIN IMMEDIATE"
                                                                              : "BEGIN DEFERRED"));
  return SqlTransaction(connection);
}

SqlTransaction::SqlTransaction(SqlTransaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

SqlTransaction::~SqlTransaction() { roll_back_if_open(); }

void SqlTransaction::roll_back_if_open() {
  // Cleared first, so a later call, such as the destructor's after a failed commit, does nothing.
  SqliteConnection* connection = std::exchange(connection_, nullptr);
  // SQLite ends a transaction by itself after some failures; a second ROLLBACK would fail.
  if (connection != nullptr && connection->in_transaction()) {
    (void)connection->execute_batch("ROLLBACK");
  }
}

Status SqlTransaction::commit() {
  if (connection_ == nullptr) return make_error("transaction already ended");
  Status committed = connection_->execute_batch("COMMIT");
  if (committed.ok()) {
    connection_ = nullptr;
    return committed;
  }
  // `committed` keeps the COMMIT's own error, whatever the rollback does.
  roll_back_if_open();
  return committed;
}

}  // namespace halvion
