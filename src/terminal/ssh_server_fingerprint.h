// The fingerprint of the host key a server presented in the key exchange: SHA-256 over the
// key's wire-format blob.
#pragma once

#include <libssh/libssh.h>

#include "base/result.h"
#include "terminal/ssh_host_key_fingerprint.h"

namespace halvion {

// Fails when the session holds no server key (no key exchange finished) or the hash fails.
Result<SshHostKeyFingerprint> ssh_server_fingerprint(ssh_session session);

}  // namespace halvion
