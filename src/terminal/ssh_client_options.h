// Hands an SshClientConfig to a libssh session. Every algorithm list is set explicitly, so
// the library's own defaults (another order, ECDH key exchanges, aes128-gcm) never slip in, and
// the library is told to read nothing of its own: no ssh_config file and no known_hosts file
// (the trust store checks the host key), and its limit on blocking calls is lifted, since no
// network step of a connection has a time limit.
//
// What libssh 0.10 cannot be told: the channel window and maximum packet it announces, the
// group-exchange sizes and the per-channel buffer stay the library's own.
#pragma once

#include <libssh/libssh.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "terminal/ssh_client_config.h"

namespace halvion {

// Whether the linked libssh can offer the key exchange `name` (asked once of the library).
bool libssh_supports_key_exchange(std::string_view name);

// The key exchanges offered to servers, in the configuration's order: those the library has,
// without the protocol's extension and strict-exchange markers, which the library adds to its
// message itself.
std::vector<std::string> offered_key_exchanges(const SshClientConfig& config);

Status apply_ssh_client_config(ssh_session session, const SshClientConfig& config);

}  // namespace halvion
