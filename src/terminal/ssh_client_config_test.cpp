/*
 * Pins the built configuration name by name and number by number, then checks how much of it the
 * linked libssh can offer. The first test looks at plain values and needs no library session. The
 * second goes through offered_key_exchanges, whose answer depends on the library, so it compares
 * the exact list for one version and keeps only looser checks for the others.
 */
#include "terminal/ssh_client_config.h"

#include <gtest/gtest.h>

#include <libssh/libssh_version.h>

#include <string>
#include <vector>

#include "terminal/ssh_client_options.h"

namespace halvion {
namespace {

using Names = std::vector<std::string>;

TEST(SshClientConfig, IsTheStandardClientWithTwoOlderAlgorithmsLast) {
  const SshClientConfig config = build_ssh_client_config();
  // Whole lists are compared, so a moved, missing or extra name fails as well as a misspelt one.
  EXPECT_EQ(config.key_exchange,
            (Names{"mlkem768x25519-sha256", "curve25519-sha256", "curve25519-sha256@libssh.org",
                   "diffie-hellman-group-exchange-sha256", "diffie-hellman-group18-sha512",
                   "diffie-hellman-group17-sha512", "diffie-hellman-group16-sha512",
                   "diffie-hellman-group15-sha512", "diffie-hellman-group14-sha256", "ext-info-c",
                   "ext-info-s", "kex-strict-c-v00@openssh.com", "kex-strict-s-v00@openssh.com",
                   "diffie-hellman-group1-sha1"}));
  EXPECT_EQ(config.host_keys,
            (Names{"ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
                   "ecdsa-sha2-nistp521", "rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"}));
  EXPECT_EQ(config.ciphers, (Names{"chacha20-poly1305@openssh.com", "aes256-gcm@openssh.com",
                                   "aes256-ctr", "aes192-ctr", "aes128-ctr"}));
  EXPECT_EQ(config.macs, (Names{"hmac-sha2-512-etm@openssh.com", "hmac-sha2-256-etm@openssh.com",
                                "hmac-sha2-512", "hmac-sha2-256", "hmac-sha1"}));
  EXPECT_EQ(config.compression, (Names{"none", "zlib", "zlib@openssh.com"}));
  // 1 << 30, written out.
  EXPECT_EQ(config.rekey_after_bytes, 1073741824u);
  EXPECT_EQ(config.rekey_after_seconds, 3600u);
  EXPECT_FALSE(config.inactivity_timeout_seconds.has_value());
  // Every call starts again from the defaults: never a second copy of an appended name.
  EXPECT_EQ(build_ssh_client_config(), config);
}

TEST(SshClientConfig, OffersWhatTheLinkedLibraryHasInTheSameOrderWithoutMarkers) {
  const Names offered = offered_key_exchanges(build_ssh_client_config());
  // Fourteen configured names become seven here: the four markers are filtered out, and this
  // version does not know mlkem768x25519-sha256 or the group17 and group15 methods.
  if (LIBSSH_VERSION_INT == SSH_VERSION_INT(0, 10, 6)) {
    EXPECT_EQ(offered, (Names{"curve25519-sha256", "curve25519-sha256@libssh.org",
                              "diffie-hellman-group-exchange-sha256",
                              "diffie-hellman-group18-sha512", "diffie-hellman-group16-sha512",
                              "diffie-hellman-group14-sha256", "diffie-hellman-group1-sha1"}));
  }
  // Stops the test on an empty list, since back() on one is undefined.
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.back(), "diffie-hellman-group1-sha1");
  // A made-up name shows that the probe can answer no, which the yes below could not prove.
  EXPECT_FALSE(libssh_supports_key_exchange("no-such-kex@example.org"));
  EXPECT_TRUE(libssh_supports_key_exchange("curve25519-sha256"));
}

}  // namespace
}  // namespace halvion
