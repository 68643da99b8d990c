// The client configuration as libssh applies it, against Debian's OpenSSH server restricted
// in turn to single algorithms: what is negotiated is read back from the library.
#include "terminal/ssh_client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/libssh_handles.h"
#include "terminal/ssh_server_fingerprint.h"
#include "test_sshd.h"

namespace halvion {
namespace {

// The outcome of one connection. When configuring or connecting fails, only `error` is filled and
// the rest keeps its defaults.
struct Negotiated {
  std::string error;  // the connect's error, empty when it connected
  std::string kex, cipher, mac;
  std::string fingerprint;
  bool logged_in = false;
};

// Goes through one whole connection: configure, connect, read back what was negotiated, log in,
// disconnect. The configuration has to come before ssh_connect, because the key exchange runs
// inside that call.
Negotiated connect_with_client_config(const testing::TestSshd& server) {
  Negotiated result;
  SshSessionHandle session(ssh_new());
  Status applied = apply_ssh_client_config(session.get(), build_ssh_client_config());
  if (!applied.ok()) {
    result.error = applied.error();
    return result;
  }
  // The port option is read through a pointer to unsigned int, hence the exact type.
  const unsigned int port = server.port();
  ssh_options_set(session.get(), SSH_OPTIONS_HOST, "127.0.0.1");
  ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port);
  ssh_options_set(session.get(), SSH_OPTIONS_USER, server.user().c_str());
  if (ssh_connect(session.get()) != SSH_OK) {
    result.error = ssh_error_text(session.get());
    return result;
  }
  // These names exist only once the key exchange is done. Cipher and MAC are read for the outgoing
  // direction; the configuration gives both directions the same lists.
  result.kex = ssh_get_kex_algo(session.get());
  result.cipher = ssh_get_cipher_out(session.get());
  result.mac = ssh_get_hmac_out(session.get());
  auto fingerprint = ssh_server_fingerprint(session.get());
  if (fingerprint.ok()) result.fingerprint = ssh_host_key_fingerprint_text(*fingerprint);
  // The null user name makes libssh use the one set through SSH_OPTIONS_USER.
  result.logged_in = ssh_userauth_password(session.get(), nullptr, server.password().c_str()) ==
                     SSH_AUTH_SUCCESS;
  ssh_disconnect(session.get());
  return result;
}

// The client's order decides in SSH: the first of its names that the server also has wins. So a
// server listing hmac-sha1 before hmac-sha2-256 still ends up with hmac-sha2-256, and group1 is
// used only where group14 and the others are absent.
TEST(SshClientOptions, ReachesServersLimitedToOneAlgorithmOfTheLists) {
  struct Case {
    std::vector<std::string> server_config;
    // chacha20-poly1305 and aes-gcm authenticate the data themselves, so no MAC from the list is
    // used with them and the library reports an "aead-" name instead.
    std::string kex, cipher, mac;
  } cases[] = {
      // A server with OpenSSH's defaults: the most preferred of each list we share.
      {{}, "curve25519-sha256", "chacha20-poly1305@openssh.com", "aead-poly1305"},
      {{"KexAlgorithms diffie-hellman-group1-sha1"}, "diffie-hellman-group1-sha1",
       "chacha20-poly1305@openssh.com", "aead-poly1305"},
      {{"KexAlgorithms diffie-hellman-group14-sha256,diffie-hellman-group1-sha1"},
       "diffie-hellman-group14-sha256", "chacha20-poly1305@openssh.com", "aead-poly1305"},
      {{"Ciphers aes128-ctr", "MACs hmac-sha1"}, "curve25519-sha256", "aes128-ctr", "hmac-sha1"},
      {{"Ciphers aes256-ctr", "MACs hmac-sha1,hmac-sha2-256"}, "curve25519-sha256", "aes256-ctr",
       "hmac-sha2-256"},
      {{"Ciphers aes256-gcm@openssh.com,aes128-gcm@openssh.com"}, "curve25519-sha256",
       "aes256-gcm@openssh.com", "aead-gcm"},
  };
  for (const Case& c : cases) {
    testing::TestSshd server = testing::TestSshd::start(c.server_config);
    if (server.skipped()) GTEST_SKIP() << server.skip_reason();
    ASSERT_TRUE(server.ok()) << server.failure();
    const Negotiated negotiated = connect_with_client_config(server);
    // Names the case in failure output; the empty check keeps the defaults case from indexing an
    // empty list.
    SCOPED_TRACE(c.server_config.empty() ? "defaults" : c.server_config[0]);
    // Fatal, because after a failed connect the fields compared below are empty.
    ASSERT_EQ(negotiated.error, "") << server.log();
    EXPECT_EQ(negotiated.kex, c.kex);
    EXPECT_EQ(negotiated.cipher, c.cipher);
    EXPECT_EQ(negotiated.mac, c.mac);
    // The fingerprint the connect computes is the one ssh-keygen prints for the key file.
    EXPECT_EQ(negotiated.fingerprint, server.fingerprint());
    EXPECT_TRUE(negotiated.logged_in) << server.log();
  }
}

// Each case leaves exactly one kind of algorithm without a common name, so the connect must fail
// in the negotiation, before any login. The two MAC cases also pin the cipher to aes128-ctr: with
// an authenticating cipher the MAC lists would not matter and the connect could succeed.
TEST(SshClientOptions, RefusesServersThatOfferOnlyAlgorithmsOutsideTheLists) {
  const std::vector<std::string> cases[] = {
      {"KexAlgorithms ecdh-sha2-nistp256"},
      {"KexAlgorithms diffie-hellman-group14-sha1"},
      {"Ciphers aes128-gcm@openssh.com"},
      {"Ciphers aes128-ctr", "MACs hmac-sha1-etm@openssh.com"},
      {"Ciphers aes128-ctr", "MACs umac-64@openssh.com"},
  };
  for (const auto& server_config : cases) {
    testing::TestSshd server = testing::TestSshd::start(server_config);
    if (server.skipped()) GTEST_SKIP() << server.skip_reason();
    ASSERT_TRUE(server.ok()) << server.failure();
    const Negotiated negotiated = connect_with_client_config(server);
    // Looks for libssh's wording of a failed negotiation, so a refusal for another reason, such as
    // an unreachable port, does not pass.
    EXPECT_NE(negotiated.error.find("no match for method"), std::string::npos)
        << server_config.back() << ": " << negotiated.error;
    EXPECT_FALSE(negotiated.logged_in);
  }
}

}  // namespace
}  // namespace halvion
