// The time limits of an SSH connect's network steps, against loopback peers that misbehave
// the ways devices do: one whose connects go unanswered, one that accepts and never speaks, one
// that stalls in the key exchange, one that leaves the login or the session channel unanswered.
// Short limits keep the waits small; the commands use the
// same code with the limits of connect_time_limits.h.
#include "terminal/ssh_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/async_runtime.h"
#include "terminal/testing/scripted_peer.h"
#include "terminal/testing/stalling_ssh_server.h"
#include "terminal/testing/terminal_test_support.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedPeer;

Task<std::string> open_failure(asio::any_io_executor executor, SshConnectRequest request) {
  Result<SshConnection> connection = co_await ssh_connection_open(executor, std::move(request));
  co_return connection.ok() ? std::string("connected") : connection.error();
}

class SshConnectionLimits : public ::testing::Test {
 protected:
  // The connect's failure text, and how long it took.
  std::string connect_to(std::uint16_t port,
                         std::optional<SshHostKeyFingerprint> trusted = std::nullopt) {
    SshConnectRequest request;
    request.host = "127.0.0.1";
    request.port = port;
    request.username = "u";
    request.password = SecretString(std::string_view("p"));
    request.expected_fingerprint = trusted;
    request.config = build_ssh_client_config();
    request.limits =
        ConnectTimeLimits{.tcp_connect = 1s, .ssh_handshake = 2s, .ssh_authentication = 4s};
    const auto start = std::chrono::steady_clock::now();
    std::string text = testing::run_task(runtime_, open_failure(runtime_.executor(), request));
    took_ = std::chrono::steady_clock::now() - start;
    return text;
  }

  AsyncRuntime runtime_;
  std::chrono::steady_clock::duration took_{};
};

TEST_F(SshConnectionLimits, AConnectNobodyAnswersEndsAtTheTcpLimit) {
  testing::UnansweredLoopbackPort dropping;
  EXPECT_EQ(connect_to(dropping.port()), "SSH connect error: TCP connect timed out after 1 s");
  EXPECT_GE(took_, 1s);
  EXPECT_LT(took_, 4s);
}

TEST_F(SshConnectionLimits, APeerThatStaysSilentOrStallsInTheKeyExchangeEndsAtTheSshLimit) {
  struct Case {
    const char* name;
    std::string hello;  // what the peer sends once connected, before it falls silent
  };
  const Case cases[] = {
      {"accepts and never speaks", ""},
      {"identifies itself, then leaves the key exchange unanswered",
       "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    std::thread server_side([&] {
      if (peer.wait_connected() && !c.hello.empty()) peer.send(c.hello);
    });
    const std::string text = connect_to(peer.port());
    server_side.join();
    EXPECT_EQ(text, "SSH connect error: SSH handshake timed out after 2 s") << c.name;
    EXPECT_GE(took_, 2s) << c.name;
    EXPECT_LT(took_, 5s) << c.name;
    if (!c.hello.empty()) {
      // The client had answered with its identification and its key-exchange offer.
      const std::string received = peer.received();
      EXPECT_EQ(received.rfind("SSH-2.0-", 0), 0u) << received;
      EXPECT_GT(received.size(), received.find("\r\n") + 2) << "no key-exchange offer came";
    }
  }
}

// The login has a span of its own, longer than the key exchange's; after it the channel, the
// PTY and the shell get the key exchange's span again.
TEST_F(SshConnectionLimits, TheLoginEndsAtItsOwnLimitAndTheChannelAtTheSshLimit) {
  struct Case {
    testing::StallingSshServer::Stall stall;
    std::string text;
    std::chrono::seconds limit;
  } cases[] = {
      {testing::StallingSshServer::Stall::login,
       "SSH authentication error: SSH authentication timed out after 4 s", 4s},
      {testing::StallingSshServer::Stall::channel,
       "SSH channel open error: SSH handshake timed out after 2 s", 2s},
  };
  for (const Case& c : cases) {
    testing::StallingSshServer server(c.stall);
    EXPECT_EQ(connect_to(server.port(), server.fingerprint()), c.text);
    EXPECT_TRUE(server.stalled()) << c.text;
    EXPECT_GE(took_, c.limit) << c.text;
    EXPECT_LT(took_, c.limit + 3s) << c.text;
  }
}

}  // namespace
}  // namespace halvion
