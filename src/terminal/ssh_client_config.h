// The client configuration every SSH connection hands to the library: the algorithms offered
// in the key exchange, most preferred first, the re-key limits and the timers. It starts from
// the defaults of a standard SSH client and changes two things only: the key-exchange and the
// MAC lists each get one older algorithm appended, as the least preferred choice, because old
// network gear offers nothing newer (the host key is still verified on every connect).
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
  std::uint64_t rekey_after_bytes_sent = 0;
  std::uint64_t rekey_after_bytes_received = 0;
  std::uint32_t rekey_after_seconds = 0;
  // Announced when a channel opens; group sizes asked for in a group exchange.
  std::uint32_t channel_window_bytes = 0;
  std::uint32_t channel_max_packet_bytes = 0;
  std::uint32_t group_exchange_min_bits = 0;
  std::uint32_t group_exchange_preferred_bits = 0;
  std::uint32_t group_exchange_max_bits = 0;
  std::uint32_t channel_message_buffer = 0;
  // None: an idle session is neither closed nor probed.
  std::optional<std::uint32_t> inactivity_timeout_seconds;
  std::optional<std::uint32_t> keepalive_interval_seconds;

  bool operator==(const SshClientConfig&) const = default;
};

// The standard client defaults, before the two additions.
SshClientConfig default_ssh_client_config();

// The defaults with diffie-hellman-group1-sha1 appended to the key exchanges and hmac-sha1
// to the MACs, each only when the list does not hold it yet. Reads no file, setting or
// environment variable; every call gives the same configuration.
SshClientConfig build_ssh_client_config();

}  // namespace halvion
