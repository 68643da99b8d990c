#include "terminal/ssh_host_key_fingerprint.h"

#include <gtest/gtest.h>

#include <string>

namespace halvion {
namespace {

// 32 bytes 0x00..0x1f, and their canonical text: the last character '8' (111100) carries the
// last byte's low four bits and two unused zero bits.
constexpr char kCanonical[] = "SHA256:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";

SshHostKeyFingerprint counting_digest() {
  SshHostKeyFingerprint fingerprint;
  for (int i = 0; i < 32; ++i) fingerprint.sha256[i] = static_cast<unsigned char>(i);
  return fingerprint;
}

TEST(SshHostKeyFingerprint, WritesAndReadsTheCanonicalText) {
  EXPECT_EQ(ssh_host_key_fingerprint_text(counting_digest()), kCanonical);
  auto parsed = parse_ssh_host_key_fingerprint(kCanonical);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, counting_digest());
  // A digest ending in bytes with every bit set keeps all of them.
  SshHostKeyFingerprint ones;
  ones.sha256.fill(0xff);
  const std::string text = ssh_host_key_fingerprint_text(ones);
  EXPECT_EQ(text, "SHA256:" + std::string(42, '/') + "8");
  auto reparsed = parse_ssh_host_key_fingerprint(text);
  ASSERT_TRUE(reparsed.ok()) << reparsed.error();
  EXPECT_EQ(*reparsed, ones);
}

TEST(SshHostKeyFingerprint, RefusesEveryOtherText) {
  const std::string digest = std::string(kCanonical).substr(7);
  // 64 bytes of zeros: 86 characters, a valid SHA-512 text.
  const std::string sha512_digest(86, 'A');
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "Invalid SSH host key fingerprint: unknown algorithm"},
      {digest, "Invalid SSH host key fingerprint: unknown algorithm"},
      {"sha256:" + digest, "Invalid SSH host key fingerprint: unknown algorithm"},
      {"MD5:" + digest, "Invalid SSH host key fingerprint: unknown algorithm"},
      {" SHA256:" + digest, "Invalid SSH host key fingerprint: unknown algorithm"},
      {"SHA256 :" + digest, "Invalid SSH host key fingerprint: unknown algorithm"},
      {"SHA256: " + digest, "Invalid SSH host key fingerprint: invalid base64 character"},
      {"SHA256:" + digest + " ", "Invalid SSH host key fingerprint: invalid base64 character"},
      {"SHA256:" + digest + "=", "Invalid SSH host key fingerprint: padding is not allowed"},
      {"SHA256:" + digest.substr(0, 42) + "-",
       "Invalid SSH host key fingerprint: invalid base64 character"},
      // A second colon is part of the Base64 text.
      {"SHA256:" + digest.substr(0, 42) + ":",
       "Invalid SSH host key fingerprint: invalid base64 character"},
      // 42 and 44 characters: 31 bytes with stray bits, and 33 bytes.
      {"SHA256:" + digest.substr(0, 42),
       "Invalid SSH host key fingerprint: non-canonical base64 encoding"},
      {"SHA256:" + digest + "A",
       "Invalid SSH host key fingerprint: expected 32 digest bytes, got 33"},
      {"SHA256:" + digest + "AA", "Invalid SSH host key fingerprint: invalid base64 length"},
      {"SHA256:" + digest.substr(0, 40),
       "Invalid SSH host key fingerprint: expected 32 digest bytes, got 30"},
      // The same last byte with one or both unused bits set: '9' (111101), '/' (111111).
      {"SHA256:" + digest.substr(0, 42) + "9",
       "Invalid SSH host key fingerprint: non-canonical base64 encoding"},
      {"SHA256:" + digest.substr(0, 42) + "/",
       "Invalid SSH host key fingerprint: non-canonical base64 encoding"},
      {"SHA512:" + digest, "Invalid SSH host key fingerprint: expected 64 digest bytes, got 32"},
      {"SHA512:" + sha512_digest, "SSH host key fingerprint must use SHA256."},
      {"SHA256:" + sha512_digest,
       "Invalid SSH host key fingerprint: expected 32 digest bytes, got 64"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_ssh_host_key_fingerprint(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace halvion
