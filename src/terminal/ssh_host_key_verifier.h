// The check of the server's host key on every SSH connect, against the trust store's entry for
// the address and port. libssh calls no verifier during the key exchange, so the connect asks
// for the check right after the exchange, before any password is sent; the verifier records
// what it saw, for the error texts of a refused key.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "terminal/ssh_host_key_fingerprint.h"

namespace halvion {

inline constexpr char kUntrustedHostKeyMarker[] = "UNTRUSTED_HOST_KEY";

struct ObservedFingerprintCell {
  std::mutex mutex;
  std::optional<SshHostKeyFingerprint> fingerprint;
};

class SshHostKeyVerifier {
 public:
  SshHostKeyVerifier(std::optional<SshHostKeyFingerprint> expected,
                     std::shared_ptr<ObservedFingerprintCell> observed)
      : expected_(expected), observed_(std::move(observed)) {}

  // Records `presented` and accepts it only when a trusted fingerprint is given and equal.
  bool check_host_key(const SshHostKeyFingerprint& presented);

  const std::optional<SshHostKeyFingerprint>& expected() const { return expected_; }

 private:
  std::optional<SshHostKeyFingerprint> expected_;
  std::shared_ptr<ObservedFingerprintCell> observed_;
};

// The answer of a connect whose host key was refused: without an observed key "SSH host key
// verification failed for {host}:{port}."; against a trusted one the same with "Expected
// {expected}, observed {observed}."; with nothing trusted "UNTRUSTED_HOST_KEY|{host}|{port}|
// {observed}", whose three fields are what ssh_trust_host_key takes.
std::string refused_host_key_text(const std::string& host, std::uint16_t port,
                                  const std::optional<SshHostKeyFingerprint>& expected,
                                  ObservedFingerprintCell& observed);

}  // namespace halvion
