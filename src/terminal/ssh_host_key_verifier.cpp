/*
 * Compares a presented host key with the trusted one and words the refusal. The two halves meet in
 * the observed cell: the check writes the key there, and the text is built from it afterwards.
 */
#include "terminal/ssh_host_key_verifier.h"

#include "terminal/address_text.h"

namespace halvion {

bool SshHostKeyVerifier::check_host_key(const SshHostKeyFingerprint& presented) {
  {
    std::lock_guard lock(observed_->mutex);
    // Recorded before the comparison, so a refused key can still be named.
    observed_->fingerprint = presented;
  }
  return expected_.has_value() && *expected_ == presented;
}

std::string refused_host_key_text(const std::string& host, std::uint16_t port,
                                  const std::optional<SshHostKeyFingerprint>& expected,
                                  ObservedFingerprintCell& observed) {
  std::optional<SshHostKeyFingerprint> seen;
  {
    std::lock_guard lock(observed.mutex);
    // Copied under the lock, so the text is built without holding it.
    seen = observed.fingerprint;
  }
  const std::string address = address_with_port(host, port);
  if (!seen) return "SSH host key verification failed for " + address + ".";
  if (expected) {
    return "SSH host key verification failed for " + address + ". Expected " +
           ssh_host_key_fingerprint_text(*expected) + ", observed " +
           ssh_host_key_fingerprint_text(*seen) + ".";
  }
  return std::string(kUntrustedHostKeyMarker) + "|" + host + "|" + std::to_string(port) + "|" +
         ssh_host_key_fingerprint_text(*seen);
}

}  // namespace halvion
