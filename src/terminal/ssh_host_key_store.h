// The trust store of SSH host keys: one trusted fingerprint per address and port (table
// ssh_host_keys), written when the user accepts a key on first contact and checked by every
// later connect. Entries belong to the address, not to a device: editing or deleting a device
// leaves them alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/sqlite_connection.h"
#include "terminal/ssh_host_key_fingerprint.h"

namespace halvion {

struct StoredSshHostKey {
  std::string fingerprint;  // as stored, not parsed
  std::string created_at;
  std::string updated_at;
};

// The fingerprint text is parsed first (nothing is written when it fails), then (host, port)
// gets it: a new entry, or the existing one with the new fingerprint and a renewed updated_at
// (created_at stays). Host and fingerprint are stored as given.
Status ssh_host_key_trust(SqliteConnection& connection, std::string_view host,
                          std::uint16_t port, std::string_view fingerprint);

// The entry of (host, port) as stored; none when nothing is trusted.
Result<std::optional<StoredSshHostKey>> ssh_host_key_read(SqliteConnection& connection,
                                                          std::string_view host,
                                                          std::uint16_t port);

// What the connect compares the server's key with: the trusted fingerprint, parsed (a stored
// text that does not parse fails with the parser's message); none when nothing is trusted.
Result<std::optional<SshHostKeyFingerprint>> ssh_host_key_lookup(SqliteConnection& connection,
                                                                 std::string_view host,
                                                                 std::uint16_t port);

// Deletes the entry of (host, port): whether there was one.
Result<bool> ssh_host_key_delete(SqliteConnection& connection, std::string_view host,
                                 std::uint16_t port);

}  // namespace halvion
