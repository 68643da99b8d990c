/*
 * Builds the client configuration in two steps: one function fills in the standard lists and
 * limits, the other takes that result and appends the two legacy names. Both return a fresh value,
 * so callers share no state.
 */
#include "terminal/ssh_client_config.h"

#include <algorithm>

namespace halvion {
namespace {

// A name already listed keeps its place, and with it its rank; only a missing one goes to the end.
void append_once(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

}  // namespace

SshClientConfig default_ssh_client_config() {
  SshClientConfig config;
  // Order is rank: moving a name here changes what a server with several common methods ends up
  // using.
  config.key_exchange = {
      "mlkem768x25519-sha256",
      "curve25519-sha256",
      "curve25519-sha256@libssh.org",
      "diffie-hellman-group-exchange-sha256",
      "diffie-hellman-group18-sha512",
      "diffie-hellman-group17-sha512",
      "diffie-hellman-group16-sha512",
      "diffie-hellman-group15-sha512",
      "diffie-hellman-group14-sha256",
      "ext-info-c",
      "ext-info-s",
      "kex-strict-c-v00@openssh.com",
      "kex-strict-s-v00@openssh.com",
  };
  config.host_keys = {"ssh-ed25519",  "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
                      "ecdsa-sha2-nistp521", "rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"};
  config.ciphers = {"chacha20-poly1305@openssh.com", "aes256-gcm@openssh.com", "aes256-ctr",
                    "aes192-ctr", "aes128-ctr"};
  config.macs = {"hmac-sha2-512-etm@openssh.com", "hmac-sha2-256-etm@openssh.com",
                 "hmac-sha2-512", "hmac-sha2-256"};
  config.compression = {"none", "zlib", "zlib@openssh.com"};
  // The shift gives 1,073,741,824 bytes, 1 GiB.
  config.rekey_after_bytes = 1ull << 30;
  config.rekey_after_seconds = 3600;
  return config;
}

SshClientConfig build_ssh_client_config() {
  SshClientConfig config = default_ssh_client_config();
  append_once(config.key_exchange, kLegacyKeyExchange);
  append_once(config.macs, kLegacyMac);
  return config;
}

}  // namespace halvion
