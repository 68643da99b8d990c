/*
 * Asks libssh for the server's key, hashes it with SHA-256 and copies the result into a
 * fingerprint, with a separate error for each step.
 */
#include "terminal/ssh_server_fingerprint.h"

#include <algorithm>

#include "terminal/libssh_handles.h"

namespace halvion {

Result<SshHostKeyFingerprint> ssh_server_fingerprint(ssh_session session) {
  ssh_key raw_key = nullptr;
  if (ssh_get_server_publickey(session, &raw_key) != SSH_OK || raw_key == nullptr) {
    return make_error("the server presented no host key");
  }
  SshKeyHandle key(raw_key);
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0 ||
      hash == nullptr) {
    return make_error("the server's host key could not be hashed");
  }
  SshHostKeyFingerprint fingerprint;
  const bool right_size = length == fingerprint.sha256.size();
  if (right_size) std::copy(hash, hash + length, fingerprint.sha256.begin());
  // libssh allocated the hash, so it is freed here, after the copy and ahead of both returns;
  // right_size keeps the outcome until then.
  ssh_clean_pubkey_hash(&hash);
  if (!right_size) return make_error("the server's host key hash has an unexpected size");
  return fingerprint;
}

}  // namespace halvion
