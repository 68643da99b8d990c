// The client configuration every SSH connection hands to the library: the algorithms offered
// in the key exchange, most preferred first, the re-key limits and the inactivity timer. It
// starts from the defaults of a standard SSH client and changes two things only: the
// key-exchange and the MAC lists each get one older algorithm appended, as the least preferred
// choice, because old network gear offers nothing newer (the host key is still verified on
// every connect). The channel window, maximum packet, group-exchange sizes and per-channel
// buffer are not here: libssh 0.10 cannot be told them, so its own values apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvion {

inline constexpr char kLegacyKeyExchange[] = "diffie-hellman-group1-sha1";
inline constexpr char kLegacyMac[] = "hmac-sha1";

struct SshClientConfig {
  std::vector<std::string> key_exchange;
  std::vector<std::string> host_keys;
  std::vector<std::string> ciphers;
  std::vector<std::string> macs;
  std::vector<std::string> compression;
  // libssh counts one limit for each direction on its own: sent and received alike.
  std::uint64_t rekey_after_bytes = 0;
  std::uint32_t rekey_after_seconds = 0;
  // None: an idle session is not closed. No keepalive is ever sent.
  std::optional<std::uint32_t> inactivity_timeout_seconds;

  bool operator==(const SshClientConfig&) const = default;
};

// The standard client defaults, before the two additions.
SshClientConfig default_ssh_client_config();

// The defaults with diffie-hellman-group1-sha1 appended to the key exchanges and hmac-sha1
// to the MACs, each only when the list does not hold it yet. Reads no file, setting or
// environment variable; every call gives the same configuration.
SshClientConfig build_ssh_client_config();

}  // namespace halvion
