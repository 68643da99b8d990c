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
  // The SSH steps after it but the login, in two spans: identification and key exchange
  // first; after the login the session channel, the PTY and the shell together. Slow gear with
  // a large Diffie-Hellman group fits well inside.
  std::chrono::seconds ssh_handshake{30};
  // The password login on its own: a server that checks it against a remote AAA server, or
  // waits for the user to approve a push on a phone, takes its time. OpenSSH's own server gives
  // a login as long (LoginGraceTime).
  std::chrono::seconds ssh_authentication{120};
};

inline constexpr ConnectTimeLimits kConnectTimeLimits{};

// "{step} timed out after {n} s": the reason behind a connect's error prefix.
inline std::string timed_out_text(std::string_view step, std::chrono::seconds limit) {
  return std::string(step) + " timed out after " + std::to_string(limit.count()) + " s";
}

}  // namespace halvion
