// Test support: a throw-away OpenSSH server on 127.0.0.1 (the test-sshd script beside this
// file), with its own host key, configuration and password-login user, stopped when the
// object goes away. Tests that need one start it in their body:
//
//   auto server = testing::TestSshd::start({"KexAlgorithms diffie-hellman-group1-sha1"});
//   if (server.skipped()) GTEST_SKIP() << server.skip_reason();
//   ASSERT_TRUE(server.ok()) << server.failure();
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halvion::testing {

class TestSshd {
 public:
  // `config_lines` come before the fixture's own sshd_config lines, so they win.
  static TestSshd start(const std::vector<std::string>& config_lines = {});

  TestSshd(TestSshd&& other) noexcept;
  TestSshd& operator=(TestSshd&&) = delete;
  TestSshd(const TestSshd&) = delete;
  ~TestSshd();

  bool ok() const { return failure_.empty() && skip_reason_.empty(); }
  bool skipped() const { return !skip_reason_.empty(); }
  const std::string& skip_reason() const { return skip_reason_; }
  const std::string& failure() const { return failure_; }

  std::uint16_t port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The host key's fingerprint as `ssh-keygen -lf` prints it ("SHA256:...").
  const std::string& fingerprint() const { return fingerprint_; }
  // The server's log so far (for failure messages).
  std::string log() const;

  // Stops the server now (also done by the destructor).
  void stop();

 private:
  TestSshd() = default;
  std::filesystem::path dir_;
  std::string skip_reason_;
  std::string failure_;
  std::uint16_t port_ = 0;
  std::string user_;
  std::string password_;
  std::string fingerprint_;
  bool running_ = false;
};

}  // namespace halvion::testing
