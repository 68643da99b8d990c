// The text form of an SSH host-key fingerprint: "SHA256", a colon and the unpadded standard
// Base64 of the 32-byte SHA-256 digest of the server's key blob (43 characters), the same text
// `ssh-keygen -lf` prints. The parser also knows the 64-byte SHA-512 form, only to refuse it
// with a message of its own. Only texts of the SHA-256 form are ever stored.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

inline constexpr char kSha256FingerprintPrefix[] = "SHA256";

struct SshHostKeyFingerprint {
  std::array<unsigned char, 32> sha256{};

  bool operator==(const SshHostKeyFingerprint&) const = default;
};

// "SHA256:" and the digest's unpadded Base64.
std::string ssh_host_key_fingerprint_text(const SshHostKeyFingerprint& fingerprint);

// The text exactly as given, not trimmed. Failures: "Invalid SSH host key fingerprint: {e}"
// ({e} "unknown algorithm" without a colon or for a prefix other than "SHA256" and "SHA512")
// and, for a valid SHA-512 text, "SSH host key fingerprint must use SHA256.".
Result<SshHostKeyFingerprint> parse_ssh_host_key_fingerprint(std::string_view text);

}  // namespace halvion
