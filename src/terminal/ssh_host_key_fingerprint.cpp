/*
 * Turns a 32-byte digest into its text and back. Parsing goes from the prefix to the Base64 to the
 * byte count, and the first fault found is the one reported.
 */
#include "terminal/ssh_host_key_fingerprint.h"

#include <algorithm>
#include <vector>

#include "base/base64.h"

namespace halvion {
namespace {

Error invalid_fingerprint(std::string_view fault) {
  return make_error("Invalid SSH host key fingerprint: " + std::string(fault));
}

}  // namespace

std::string ssh_host_key_fingerprint_text(const SshHostKeyFingerprint& fingerprint) {
  const std::string_view digest(reinterpret_cast<const char*>(fingerprint.sha256.data()),
                                fingerprint.sha256.size());
  return std::string(kSha256FingerprintPrefix) + ":" + encode_unpadded_base64(digest);
}

Result<SshHostKeyFingerprint> parse_ssh_host_key_fingerprint(std::string_view text) {
  // The first colon splits the text; a later one falls into the Base64 part and is refused there.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return invalid_fingerprint("unknown algorithm");
  const std::string_view algorithm = text.substr(0, colon);
  std::size_t digest_size = 0;
  if (algorithm == kSha256FingerprintPrefix) {
    digest_size = 32;
  } else if (algorithm == "SHA512") {
    digest_size = 64;
  } else {
    return invalid_fingerprint("unknown algorithm");
  }
  Result<std::vector<unsigned char>> digest =
      decode_canonical_unpadded_base64(text.substr(colon + 1));
  if (!digest.ok()) return invalid_fingerprint(digest.error());
  // The size is checked before SHA-512 is refused, so "SHA512:" with 43 characters, 32 bytes, is
  // reported as a wrong size. It also guarantees that the copy below fills the array exactly.
  if (digest->size() != digest_size) {
    return invalid_fingerprint("expected " + std::to_string(digest_size) + " digest bytes, got " +
                               std::to_string(digest->size()));
  }
  if (digest_size != 32) return make_error("SSH host key fingerprint must use SHA256.");
  SshHostKeyFingerprint fingerprint;
  std::copy(digest->begin(), digest->end(), fingerprint.sha256.begin());
  return fingerprint;
}

}  // namespace halvion
