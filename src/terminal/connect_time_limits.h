// How long each network step of a connect may take. A device that accepts the connection and
// never speaks, or stalls in the key exchange, or drops the connect's packets, would otherwise
// keep its tab connecting until the peer or the system gave up, with no way out for the user.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace halvion {

struct ConnectTimeLimits {
  // The TCP connect, every resolved address tried in turn included (the name lookup before it
  // is the system resolver's, with its own limits).
  std::chrono::seconds tcp_connect{15};
  // The SSH steps after it, together: identification and key exchange, the password login,
  // the session channel, the PTY and the shell. Slow gear with a large Diffie-Hellman group
  // and a login checked against a remote server fit well inside.
  std::chrono::seconds ssh_handshake{30};
};

inline constexpr ConnectTimeLimits kConnectTimeLimits{};

// "{step} timed out after {n} s": the reason behind a connect's error prefix.
inline std::string timed_out_text(std::string_view step, std::chrono::seconds limit) {
  return std::string(step) + " timed out after " + std::to_string(limit.count()) + " s";
}

}  // namespace halvion
