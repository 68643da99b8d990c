/*
 * Keeps one fingerprint text per host and port in ssh_host_keys. Trusting parses the text before
 * it writes, but reading returns whatever is stored. The lookup builds on the read and parses
 * again, so a row written by other means can be shown and still fail a connect.
 */
#include "terminal/ssh_host_key_store.h"

#include "store/db_error.h"
#include "store/row_query.h"

namespace halvion {
namespace {

// The insert names no times, so a new row takes the table's defaults. ON CONFLICT needs a unique
// key over exactly (host, port).
constexpr std::string_view kUpsertSql = R"sql(
INSERT INTO ssh_host_keys (host, port, fingerprint) VALUES (?1, ?2, ?3)
ON CONFLICT (host, port) DO UPDATE SET fingerprint = excluded.fingerprint,
  updated_at = CURRENT_TIMESTAMP)sql";

constexpr std::string_view kReadSql =
    "SELECT fingerprint, created_at, updated_at FROM ssh_host_keys WHERE host = ?1 AND port = ?2";

constexpr std::string_view kDeleteSql = "DELETE FROM ssh_host_keys WHERE host = ?1 AND port = ?2";

// Reads columns by position, so the order must match the select list of kReadSql.
Result<StoredSshHostKey> map_stored_host_key(SqliteStatement& row) {
  ASSIGN_OR_RETURN(std::string fingerprint, row.column_text(0));
  ASSIGN_OR_RETURN(std::string created_at, row.column_text(1));
  ASSIGN_OR_RETURN(std::string updated_at, row.column_text(2));
  return StoredSshHostKey{std::move(fingerprint), std::move(created_at), std::move(updated_at)};
}

}  // namespace

Status ssh_host_key_trust(SqliteConnection& connection, std::string_view host,
                          std::uint16_t port, std::string_view fingerprint) {
  // Only success matters here: the parsed digest is dropped and the text itself is stored.
  RETURN_IF_ERROR(parse_ssh_host_key_fingerprint(fingerprint));
  RETURN_IF_ERROR(with_inventory_db_error(
      execute_sql(connection, kUpsertSql, {host, static_cast<int>(port), fingerprint})));
  return {};
}

Result<std::optional<StoredSshHostKey>> ssh_host_key_read(SqliteConnection& connection,
                                                          std::string_view host,
                                                          std::uint16_t port) {
  return with_inventory_db_error(optional_row(query_one_row_sql(
      connection, kReadSql, {host, static_cast<int>(port)}, map_stored_host_key)));
}

Result<std::optional<SshHostKeyFingerprint>> ssh_host_key_lookup(SqliteConnection& connection,
                                                                 std::string_view host,
                                                                 std::uint16_t port) {
  ASSIGN_OR_RETURN(std::optional<StoredSshHostKey> stored,
                   ssh_host_key_read(connection, host, port));
  // Nothing trusted is no error; the verifier refuses such a key with an answer of its own.
  if (!stored) return std::optional<SshHostKeyFingerprint>();
  ASSIGN_OR_RETURN(SshHostKeyFingerprint parsed,
                   parse_ssh_host_key_fingerprint(stored->fingerprint));
  return std::optional<SshHostKeyFingerprint>(parsed);
}

Result<bool> ssh_host_key_delete(SqliteConnection& connection, std::string_view host,
                                 std::uint16_t port) {
  ASSIGN_OR_RETURN(std::int64_t deleted,
                   with_inventory_db_error(
                       execute_sql(connection, kDeleteSql, {host, static_cast<int>(port)})));
  // The statement's row count is 0 or 1, as (host, port) is unique.
  return deleted > 0;
}

}  // namespace halvion
