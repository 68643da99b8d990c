// SSH connects and sessions against Debian's OpenSSH server on loopback (tests/peers/sshd),
// through the program's commands on a real dispatcher, a real database file and the test
// session's keyring. The server's fingerprint comes from ssh-keygen, not from our code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "inventory/testing/raw_login_entry.h"
#include "platform/secret_service_credential_store.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/session_commands.h"
#include "terminal/session_output.h"
#include "terminal/ssh_connect_commands.h"
#include "terminal/ssh_host_key_commands.h"
#include "terminal/testing/scripted_peer.h"
#include "terminal/testing/terminal_test_support.h"
#include "test_sshd.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

CommandRows connect_test_rows() {
  CommandRows rows = ssh_connect_command_rows();
  for (CommandRows more : {terminal_session_command_rows(), ssh_host_key_command_rows()}) {
    for (CommandRow& row : more) rows.push_back(std::move(row));
  }
  return rows;
}

// A valid fingerprint no test server has.
constexpr char kOtherKey[] = "SHA256:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";

class SshConnectTest : public ::testing::Test {
 protected:
  void start_server(const std::vector<std::string>& config = {}) {
    server_.emplace(testing::TestSshd::start(config));
    if (server_->skipped()) GTEST_SKIP() << server_->skip_reason();
    ASSERT_TRUE(server_->ok()) << server_->failure();
  }
  void TearDown() override {
    for (const std::string& target : targets_) (void)keyring_.remove(target);
  }

  // The usual start: a server, a device on it, its key trusted, and session-1's shell open.
  void open_shell() {
    start_server();
    if (IsSkipped() || HasFatalFailure()) return;
    add_device("dev", server().port());
    trust_server();
    ASSERT_EQ(transient("dev", server().password()), opened(1, "dev"));
  }

  const testing::TestSshd& server() { return *server_; }
  std::string port() { return std::to_string(server_->port()); }

  void sql(const std::string& statement) {
    auto connection = open_inventory_database(*dir_);
    ASSERT_TRUE(connection.ok()) << connection.error();
    testing::run(*connection, statement);
  }
  void add_device(const std::string& id, int port, const std::string& protocol = "ssh",
                  const std::string& address = "127.0.0.1") {
    sql("INSERT INTO devices (id, hostname, management_ip, connection_protocol, "
        "connection_port, vendor, model, role, location, os, uptime, status, device_group) "
        "VALUES ('" + id + "', 'host-" + id + "', '" + address + "', '" + protocol + "', " +
        std::to_string(port) + ", 'v', '-', '-', '-', '-', '-', 'online', 'g')");
  }
  void add_login(const std::string& credential_id, const std::string& password, int port) {
    testing::write_raw_login_entry(keyring_, "Ferrow/ssh/" + credential_id,
                                   R"({"username":")" + server().user() + R"(","password":")" +
                                       password + R"(","port":)" + std::to_string(port) + "}");
    targets_.push_back("Ferrow/ssh/" + credential_id);
  }
  void trust_server(const std::string& host = "127.0.0.1") {
    EXPECT_EQ(call("ssh_trust_host_key", R"({"host":")" + host + R"(","port":)" + port() +
                                             R"(,"fingerprint":")" + server().fingerprint() +
                                             R"("})"),
              "null");
  }

  std::string call(const std::string& name, const std::string& args_json) {
    const std::string label = name + std::to_string(++calls_);
    answers_.submit(app_.dispatcher(), label, name, args_json);
    return answers_.answer(label, 20s);
  }
  std::string transient(const std::string& device_id, const std::string& password) {
    return call("ssh_connect_transient", R"({"deviceId":")" + device_id + R"(","username":" )" +
                                             server().user() + R"( ","password":")" + password +
                                             R"("})");
  }
  std::string opened(int session, const std::string& device_id) {
    return R"({"sessionId":"session-)" + std::to_string(session) +
           R"(","message":"SSH shell opened on 127.0.0.1:)" + port() + " as " + server().user() +
           " (host-" + device_id + ")\"}";
  }
  std::string write(int session, const std::string& data) {
    return call("ssh_write", R"({"sessionId":"session-)" + std::to_string(session) +
                                 R"(","data":")" + data + R"("})");
  }
  // The session's output so far, joined.
  std::string output_of(int session) {
    const std::string prefix =
        R"(ssh-output {"sessionId":"session-)" + std::to_string(session) + R"(","data":")";
    std::string joined;
    for (const std::string& event : events_.events()) {
      // The data as JSON text, without the payload's closing `"}`.
      if (event.rfind(prefix, 0) == 0) {
        joined += event.substr(prefix.size(), event.size() - prefix.size() - 2);
      }
    }
    return joined;
  }
  bool output_shows(int session, const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return eventually([&] { return output_of(session).find(text) != std::string::npos; }, limit);
  }
  std::string last_event() {
    auto all = events_.events();
    return all.empty() ? "" : all.back();
  }

  testing::RecordingEvents events_;
  testing::TempAppDir* dir_ = new testing::TempAppDir();
  Application app_{connect_test_rows(), std::unique_ptr<AppPathResolver>(dir_), events_};
  testing::AnswerLog answers_;
  SecretServiceCredentialStore keyring_;
  std::vector<std::string> targets_;
  std::optional<testing::TestSshd> server_;
  int calls_ = 0;
};

TEST_F(SshConnectTest, FirstContactNeedsTrustThenTheShellRunsUntilDisconnected) {
  start_server();
  add_device("dev", server().port());
  EXPECT_EQ(transient("dev", server().password()),
            "err: UNTRUSTED_HOST_KEY|127.0.0.1|" + port() + "|" + server().fingerprint());
  EXPECT_EQ(write(1, "x"), "err: No SSH session is open.");

  trust_server();
  ASSERT_EQ(transient("dev", server().password()), opened(2, "dev"));
  EXPECT_EQ(write(2, R"(echo $TERM; stty size; echo to-err 1>&2; printf '\\377\\n'\n)"), "null");
  EXPECT_TRUE(output_shows(2, "xterm-256color")) << output_of(2);
  EXPECT_TRUE(output_shows(2, "40 120")) << output_of(2);
  EXPECT_TRUE(output_shows(2, "to-err")) << output_of(2);
  EXPECT_TRUE(output_shows(2, "\xEF\xBF\xBD")) << output_of(2);
  EXPECT_EQ(call("ssh_resize", R"({"sessionId":"session-2","cols":100,"rows":30})"), "null");
  EXPECT_EQ(write(2, R"(stty size\n)"), "null");
  EXPECT_TRUE(output_shows(2, "30 100")) << output_of(2);

  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-2"})"), "null");
  ASSERT_TRUE(eventually([&] {
    return last_event() == R"(ssh-status {"sessionId":"session-2","message":"SSH disconnected"})";
  })) << last_event();
  const std::size_t count = events_.count();
  const auto all = events_.events();
  EXPECT_EQ(all[count - 2], R"(ssh-status {"sessionId":"session-2","message":"SSH disconnecting"})");
  EXPECT_TRUE(eventually([&] { return write(2, "x") == "err: No SSH session is open."; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events_.count(), count);
}

TEST_F(SshConnectTest, TheShellsExitEndsTheSessionWithTheRemotesEndOfData) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(write(1, R"(exit\n)"), "null");
  ASSERT_TRUE(eventually([&] {
    return last_event() == R"(ssh-status {"sessionId":"session-1","message":"SSH EOF received"})";
  })) << last_event();
  EXPECT_TRUE(eventually([&] { return write(1, "x") == "err: No SSH session is open."; }));
}

// What a shell command prints (nothing when it cannot run).
std::string output_of(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) output += static_cast<char>(c);
  pclose(pipe);
  return output;
}

// Lines a shell command prints (0 when it cannot run).
std::size_t lines_of(const std::string& command) {
  const std::string output = output_of(command);
  return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n'));
}

TEST_F(SshConnectTest, EveryEndingReleasesTheConnectionAndTheServersSession) {
  start_server();
  add_device("dev", server().port());
  trust_server();
  const std::string connections =
      "ss -tnH state established '( dport = :" + port() + " )' 2>/dev/null";
  // The server runs each session's processes as the session's user.
  const std::string sessions = "pgrep -u " + server().user() + " 2>/dev/null";
  int session = 0;
  auto open_one = [&] {
    ++session;
    EXPECT_EQ(transient("dev", server().password()), opened(session, "dev"));
    EXPECT_GT(lines_of(connections), 0u) << "the count sees an open session";
  };
  auto gone = [&](int id) {
    return eventually([&] { return write(id, "x") == "err: No SSH session is open."; });
  };
  for (int cycle = 0; cycle < 10; ++cycle) {
    open_one();
    EXPECT_EQ(call("ssh_disconnect",
                   R"({"sessionId":"session-)" + std::to_string(session) + R"("})"),
              "null");
    EXPECT_TRUE(gone(session));
  }
  for (int cycle = 0; cycle < 3; ++cycle) {
    open_one();
    EXPECT_EQ(write(session, R"(exit\n)"), "null");
    EXPECT_TRUE(gone(session));
  }
  for (int cycle = 0; cycle < 3; ++cycle) {
    ++session;
    EXPECT_EQ(transient("dev", "wrong " + server().password()),
              "err: SSH username or password rejected.");
  }
  EXPECT_TRUE(eventually([&] { return lines_of(connections) == 0; }, 5s))
      << lines_of(connections) << " connections left";
  EXPECT_TRUE(eventually([&] { return lines_of(sessions) == 0; }, 5s))
      << lines_of(sessions) << " server processes left";
}

TEST_F(SshConnectTest, AFloodWaitsInTheNetworkWhileTheScreenIsBehindAndLosesNothing) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  events_.hold_output();
  // About 10 MB of lines of 21 bytes, then a last line.
  EXPECT_EQ(write(1, R"(yes 0123456789abcdefghi | head -n 500000; echo end-$((6*7))\n)"), "null");
  ASSERT_TRUE(eventually([&] { return events_.output_bytes() >= kSessionOutputSizing.first; }, 20s));
  std::this_thread::sleep_for(300ms);
  const std::size_t held = events_.output_bytes();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(events_.output_bytes(), held) << "nothing more is read while the screen is behind";
  EXPECT_LT(held, 2 * kSessionOutputSizing.first);
  // A resize still reaches the remote at once.
  EXPECT_EQ(call("ssh_resize", R"({"sessionId":"session-1","cols":100,"rows":30})"), "null");
  events_.release_output();
  // 10 MB through the sanitizer build on a machine busy with other tests takes far longer than
  // any echo: the limit is for a stall, not for speed.
  ASSERT_TRUE(output_shows(1, "end-42", std::chrono::seconds(120))) << last_event();
  const std::string shown = output_of(1);
  std::size_t lines = 0;
  for (std::size_t at = shown.find("0123456789abcdefghi\\r\\n"); at != std::string::npos;
       at = shown.find("0123456789abcdefghi\\r\\n", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 500000u) << "every line, none lost";

  // A disconnect ends a session whose output is held. The allowance has sized itself by now:
  // to the screen's pace where the screen fell behind, else still to what the stalled screen
  // of the first hold drew, its floor. Held output is output that stops growing.
  events_.hold_output();
  const std::size_t before = events_.output_bytes();
  EXPECT_EQ(write(1, R"(yes flood\n)"), "null");
  ASSERT_TRUE(eventually([&] { return events_.output_bytes() >= before + kSessionOutputSizing.least; }, 20s));
  ASSERT_TRUE(eventually([&] {
    const std::size_t seen = events_.output_bytes();
    std::this_thread::sleep_for(300ms);
    return events_.output_bytes() == seen;
  }, 20s)) << "the output is held";
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
  ASSERT_TRUE(eventually([&] {
    return last_event() == R"(ssh-status {"sessionId":"session-1","message":"SSH disconnected"})";
  }, 1s));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}

TEST_F(SshConnectTest, RefusalsBeforeTheNetworkUseNoNumberAndNetworkFailuresDo) {
  start_server();
  add_device("dev", server().port());
  add_device("tel", server().port(), "telnet");
  add_device("upper", server().port(), "SSH");
  sql("INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES "
      "('unstored', 'L', 'stored-password', 'Ferrow/ssh/unstored', 'user')");
  struct Case {
    std::string name, args, answer;
  } before_network[] = {
      {"ssh_connect_transient", R"({"deviceId":"dev","username":" \t","password":"p"})",
       "err: SSH username is required."},
      {"ssh_connect_transient", R"({"deviceId":"missing","username":"u","password":"p"})",
       "err: Device not found."},
      {"ssh_connect_transient", R"({"deviceId":"tel","username":"u","password":"p"})",
       "err: Device connection protocol is not ssh."},
      {"ssh_connect_transient", R"({"deviceId":"upper","username":"u","password":"p"})",
       "err: Device connection protocol is not ssh."},
      // The login is looked at before the device.
      {"ssh_connect_credential", R"({"credentialId":"unstored","deviceId":"missing"})",
       "err: Secure SSH credential secret is not stored for unstored. Use the credential lock "
       "icon to save it."},
      {"ssh_connect_profile", R"({"profileId":"lab-nokia"})",
       "err: Secure SSH credential secret is not stored for lab-nokia. Use the credential lock "
       "icon to save it."},
  };
  for (const Case& c : before_network) EXPECT_EQ(call(c.name, c.args), c.answer) << c.args;

  // A changed key, a wrong password, a closed port: each uses up a number.
  EXPECT_EQ(call("ssh_trust_host_key", R"({"host":"127.0.0.1","port":)" + port() +
                                           R"(,"fingerprint":")" + kOtherKey + R"("})"),
            "null");
  EXPECT_EQ(transient("dev", server().password()),
            "err: SSH host key verification failed for 127.0.0.1:" + port() + ". Expected " +
                kOtherKey + ", observed " + server().fingerprint() + ".");
  // Counted after the first network use, which starts the runtime's own reactor.
  const std::size_t descriptors_before = open_descriptors();
  EXPECT_EQ(transient("dev", server().password()).rfind("err: SSH host key verification", 0),
            0u);
  trust_server();
  EXPECT_EQ(transient("dev", "wrong " + server().password()),
            "err: SSH username or password rejected.");
  testing::TestSshd closed = testing::TestSshd::start();
  ASSERT_TRUE(closed.ok()) << closed.failure();
  const int closed_port = closed.port();
  closed.stop();
  add_device("closed", closed_port);
  const std::string refused = transient("closed", "p");
  EXPECT_EQ(refused.rfind("err: SSH connect error: ", 0), 0u) << refused;

  // Nothing of the failed attempts is left open.
  EXPECT_EQ(open_descriptors(), descriptors_before);

  ASSERT_EQ(transient("dev", server().password()), opened(5, "dev"));
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-5"})"), "null");
}

// Engineers write an IPv6 management address bare or in brackets; both reach the server, and
// the host key is trusted under the address as written; the message shows it in brackets
// before the port.
TEST_F(SshConnectTest, AnIpv6AddressConnectsBareOrInBrackets) {
  if (!testing::has_ipv6_loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
  start_server({"ListenAddress ::1"});
  int session = 0;
  for (const std::string address : {"::1", "[::1]"}) {
    const std::string id = "v6-" + std::to_string(++session);
    add_device(id, server().port(), "ssh", address);
    EXPECT_EQ(transient(id, server().password()),
              "err: UNTRUSTED_HOST_KEY|" + address + "|" + port() + "|" + server().fingerprint());
    trust_server(address);
    const std::string sid = "session-" + std::to_string(2 * session);
    EXPECT_EQ(transient(id, server().password()),
              R"({"sessionId":")" + sid + R"(","message":"SSH shell opened on [::1]:)" + port() +
                  " as " + server().user() + " (host-" + id + ")\"}");
    EXPECT_EQ(write(2 * session, R"(echo v6-$((6*7))\r)"), "null");
    EXPECT_TRUE(output_shows(2 * session, "v6-42")) << output_of(2 * session);
    EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":")" + sid + R"("})"), "null");
  }
}

TEST_F(SshConnectTest, AStoredLoginsPortReplacesOnlyADevicePortOf22) {
  start_server();
  trust_server();
  sql("INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES "
      "('at-server', 'L', 'stored-password', 'Ferrow/ssh/at-server', 'user'), "
      "('elsewhere', 'L', 'stored-password', 'Ferrow/ssh/elsewhere', 'user')");
  add_login("at-server", server().password(), server().port());
  add_login("elsewhere", server().password(), 1);
  add_device("on-22", 22);
  add_device("on-server", server().port());
  EXPECT_EQ(call("ssh_connect_credential", R"({"credentialId":"at-server","deviceId":"on-22"})"),
            opened(1, "on-22"));
  EXPECT_EQ(
      call("ssh_connect_credential", R"({"credentialId":"elsewhere","deviceId":"on-server"})"),
      opened(2, "on-server"));
  // The host key commands agree on the port the connect used.
  sql("UPDATE devices SET credential_id = 'at-server' WHERE id = 'on-22'");
  const std::string status = call("ssh_get_device_host_key", R"({"deviceId":"on-22"})");
  EXPECT_NE(status.find(R"("port":)" + port() + R"(,"trusted":true)"), std::string::npos)
      << status;
  for (int session : {1, 2}) {
    EXPECT_EQ(call("ssh_disconnect",
                   R"({"sessionId":"session-)" + std::to_string(session) + R"("})"),
              "null");
  }
}

// The PTY has the page's screen size from its start: a command the server runs before any key
// is typed sees it. Without a size (an older page), or with half of one, it is 120x40.
TEST_F(SshConnectTest, ThePtyStartsAtTheSizeTheConnectSent) {
  start_server({"ForceCommand stty size"});
  add_device("dev", server().port());
  trust_server();
  sql("INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES "
      "('stored', 'L', 'stored-password', 'Ferrow/ssh/stored', 'user')");
  add_login("stored", server().password(), server().port());
  const std::string login = R"("deviceId":"dev","username":")" + server().user() +
                            R"(","password":")" + server().password() + R"(")";
  const struct {
    const char* command;
    std::string args;
    const char* printed;
  } cases[] = {
      {"ssh_connect_transient", "{" + login + R"(,"cols":93,"rows":27})", "27 93"},
      {"ssh_connect_transient", "{" + login + "}", "40 120"},
      {"ssh_connect_transient", "{" + login + R"(,"cols":93})", "40 120"},
      {"ssh_connect_transient", "{" + login + R"(,"cols":0,"rows":0})", "40 120"},
      {"ssh_connect_credential", R"({"credentialId":"stored","deviceId":"dev","cols":211,"rows":57})",
       "57 211"},
  };
  int session = 0;
  for (const auto& c : cases) {
    ++session;
    const std::string answer = call(c.command, c.args);
    ASSERT_EQ(answer.rfind(R"({"sessionId":"session-)" + std::to_string(session) + "\"", 0), 0u)
        << c.args << ": " << answer;
    EXPECT_TRUE(output_shows(session, c.printed)) << c.args << ": " << output_of(session);
  }
}

TEST_F(SshConnectTest, TheLegacyProfileConnectsToItsHostAndAnswersWithoutAHostName) {
  start_server();
  trust_server();
  const std::vector<std::pair<std::string, std::string>> variables = {
      {"FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK", "1"},
      {"FERROW_CREDENTIAL_LAB_NOKIA_HOST", "127.0.0.1"},
      {"FERROW_CREDENTIAL_LAB_NOKIA_PORT", port()},
      {"FERROW_CREDENTIAL_LAB_NOKIA_USERNAME", server().user()},
      {"FERROW_CREDENTIAL_LAB_NOKIA_PASSWORD", server().password()},
  };
  for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
  const std::string answer = call("ssh_connect_profile", R"({"profileId":"lab-nokia"})");
  for (const auto& variable : variables) unsetenv(variable.first.c_str());
  EXPECT_EQ(answer, R"({"sessionId":"session-1","message":"SSH shell opened on 127.0.0.1:)" +
                        port() + " as " + server().user() + R"("})");
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

// A server that accepts and never speaks ends the connect at the handshake's limit, not when
// it lets go; libssh's own 10-second limit on blocking calls does not apply in between.
TEST_F(SshConnectTest, ASilentServerEndsTheConnectAtTheHandshakeLimit) {
  testing::ScriptedPeer silent;
  add_device("silent", silent.port());
  const auto start = std::chrono::steady_clock::now();
  answers_.submit(app_.dispatcher(), "silent", "ssh_connect_transient",
                  R"({"deviceId":"silent","username":"u","password":"p"})");
  ASSERT_TRUE(silent.wait_connected());
  std::this_thread::sleep_for(11s);
  EXPECT_FALSE(answers_.answered("silent"));
  EXPECT_EQ(answers_.answer("silent", 30s),
            "err: SSH connect error: SSH handshake timed out after 30 s");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(write(1, "x"), "err: No SSH session is open.") << "the slot is gone";
  EXPECT_TRUE(silent.wait_end_of_data()) << "the connection was let go";
}

TEST_F(SshConnectTest, AServerThatRefusesThePtyStillOpensTheSession) {
  start_server({"PermitTTY no"});
  add_device("dev", server().port());
  trust_server();
  ASSERT_EQ(transient("dev", server().password()), opened(1, "dev"));
  EXPECT_EQ(write(1, R"(echo no-tty-$((6*7))\n)"), "null");
  EXPECT_TRUE(output_shows(1, "no-tty-42")) << output_of(1);
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

TEST_F(SshConnectTest, ADisconnectGetsThroughWhileWritesWaitForARemoteThatReadsNothing) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  // Raw, not just -echo: in canonical mode the terminal throws away what overflows a line, so
  // the remote would go on taking data, and sshd would answer each write to a terminal without
  // echo by an ignore message as long as the write, which can pass the largest packet libssh
  // reads and end the session.
  EXPECT_EQ(write(1, R"(stty raw -echo; sleep 60\n)"), "null");
  std::this_thread::sleep_for(300ms);
  // Far more than the server's window and the command channel's room.
  const std::string chunk(64 * 1024, 'y');
  for (int i = 0; i < 150; ++i) {
    answers_.submit(app_.dispatcher(), "fill" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":")" + chunk + R"("})");
  }
  ASSERT_TRUE(eventually([&] { return answers_.answered_count() >= 100; }));
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
  ASSERT_TRUE(eventually([&] {
    return last_event() == R"(ssh-status {"sessionId":"session-1","message":"SSH disconnected"})";
  })) << last_event();
  // Every write is answered: taken, or refused once the session is gone.
  EXPECT_TRUE(eventually([&] { return answers_.answered_count() == 4 + 150; }))
      << answers_.answered_count();
}

// A device that takes a megabyte now and then never stalls for two seconds, yet would take a
// minute for what waits: a disconnect still ends the session within five seconds of the ask.
TEST_F(SshConnectTest, ADisconnectEndsInTimeWhileTheDeviceTakesALittleNowAndThen) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(write(1, R"(stty raw -echo; while :; do head -c 1100000; sleep 1; done > /dev/null\n)"),
            "null");
  std::this_thread::sleep_for(500ms);
  const std::string chunk(256 * 1024, 'z');
  for (int i = 0; i < 100; ++i) {
    answers_.submit(app_.dispatcher(), "w" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":")" + chunk + R"("})");
  }
  ASSERT_TRUE(eventually([&] { return answers_.answered_count() >= 50; }));
  std::this_thread::sleep_for(1500ms);  // the device has taken some and waits for more
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
  ASSERT_TRUE(eventually([&] {
    return last_event() == R"(ssh-status {"sessionId":"session-1","message":"SSH disconnected"})";
  }, 20s)) << last_event();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 6500ms);
  EXPECT_TRUE(eventually([&] { return answers_.answered_count() == 4 + 100; }))
      << answers_.answered_count();
}

// Writes queued behind each other to a device that takes them slowly (a terminal read a few
// kilobytes at a time: the window holds the rest back), then a disconnect while most wait: the
// writes still go out, whole and in order, while the device takes them, and only then does the
// session end. What reaches the device is always the writes in the order sent, never a write cut
// and another glued to it.
TEST_F(SshConnectTest, WritesQueuedBeforeADisconnectReachASlowDeviceWholeAndInOrder) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  char pattern[] = "/tmp/halvion-slow-device-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  const std::string received = (dir / "received").string();
  EXPECT_EQ(write(1, "stty raw -echo; while :; do dd bs=4096 count=1 status=none; sleep 0.01; "
                     "done > " + received + R"(\n)"),
            "null");
  std::this_thread::sleep_for(500ms);
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    const std::string chunk(16 * 1024, static_cast<char>('A' + i % 26));
    sent += chunk;
    answers_.submit(app_.dispatcher(), "w" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":")" + chunk + R"("})");
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
  ASSERT_TRUE(eventually([&] {
    return last_event() == R"(ssh-status {"sessionId":"session-1","message":"SSH disconnected"})";
  }, 30s)) << last_event();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(answers_.answer("w" + std::to_string(i)), "null") << i;
  // The device's last reads land once the session is gone.
  std::string got;
  std::size_t size = 0;
  do {
    size = got.size();
    std::this_thread::sleep_for(300ms);
    std::ifstream in(received, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), {});
  } while (got.size() != size);
  std::filesystem::remove_all(dir);
  ASSERT_LE(got.size(), sent.size());
  EXPECT_TRUE(got == sent.substr(0, got.size())) << "the writes, in order, none cut into another";
  // The server drops what it had not passed to the terminal when the connection goes: at most
  // the data this client lets be in flight.
  EXPECT_GE(got.size(), sent.size() - 256 * 1024) << "the queued writes went on after the request";
}

// OpenSSH answers each write to a terminal without echo by an ignore message as long as the
// write, and a paste it held while the shell was busy goes to the terminal in one write: the
// answer must stay a packet libssh reads.
TEST_F(SshConnectTest, APasteHeldForABusyShellWithoutEchoKeepsTheSession) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(write(1, R"(stty -echo; sleep 2\n)"), "null");
  std::this_thread::sleep_for(500ms);
  // A whole line the sleeping shell has not read: the terminal takes nothing more until then.
  EXPECT_EQ(write(1, R"(true\n)"), "null");
  const std::string chunk(64 * 1024, 'y');
  for (int i = 0; i < 40; ++i) ASSERT_EQ(write(1, chunk), "null") << i << " " << last_event();
  EXPECT_EQ(write(1, R"(\necho paste-$((6*7))\n)"), "null");
  EXPECT_TRUE(output_shows(1, "paste-42")) << last_event();
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

// What a pipe through sha256sum makes of `bytes`: the digest in hex.
std::string sha256_of(const std::string& bytes) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("halvion-paste-" + std::to_string(getpid()));
  { std::ofstream(file, std::ios::binary) << bytes; }
  const std::string digest = output_of("sha256sum < " + file.string()).substr(0, 64);
  std::filesystem::remove(file);
  return digest;
}

// One write far larger than what the socket and the data in flight take at once, then small
// writes behind it: the remote reads every byte, in the order sent, while its terminal echoes
// them (the echo must be read for the rest of the write to go).
TEST_F(SshConnectTest, APasteLargerThanTheSocketTakesArrivesWholeAndInOrder) {
  start_server();
  add_device("dev", server().port());
  trust_server();
  std::string paste;
  for (int i = 0; paste.size() < 512 * 1024; ++i) paste += std::to_string(i) + ",";
  const std::string tail = "tail-one,tail-two";
  const std::string digest = sha256_of(paste + tail);
  ASSERT_EQ(digest.size(), 64u);
  // With echo on, the echo keeps waking the session while its write waits for the window;
  // with echo off, only the server's window adjustments do.
  const std::vector<std::string> terminal_modes = {"raw -echo", "raw"};
  for (std::size_t i = 0; i < terminal_modes.size(); ++i) {
    SCOPED_TRACE(terminal_modes[i]);
    const int session = static_cast<int>(i) + 1;
    ASSERT_EQ(transient("dev", server().password()), opened(session, "dev"));
    EXPECT_EQ(write(session, "stty " + terminal_modes[i] + "; head -c " +
                                 std::to_string(paste.size() + tail.size()) +
                                 R"( | sha256sum\n)"),
              "null");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(write(session, paste), "null");
    EXPECT_EQ(write(session, "tail-one,"), "null");
    EXPECT_EQ(write(session, "tail-two"), "null");
    EXPECT_TRUE(output_shows(session, digest)) << last_event();
    EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-)" + std::to_string(session) +
                                         R"("})"),
              "null");
  }
}

// Keystrokes submitted one after another without waiting for their answers or echoes: some go
// out from the submitting thread while the session waits, others through its queue while it
// is busy with an echo. Every one comes back, in order, the last one too (an echo that a write
// read on the way must still reach the screen). A keystroke for the idle session is answered
// on the spot.
TEST_F(SshConnectTest, KeystrokesTypedFasterThanTheirEchoAllComeBackInOrder) {
  open_shell();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(write(1, R"(stty raw -echo; echo typing; cat\n)"), "null");
  ASSERT_TRUE(output_shows(1, "typing\\n")) << output_of(1);
  std::this_thread::sleep_for(200ms);
  std::string typed;
  for (int i = 0; i < 2000; ++i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    typed += key;
    answers_.submit(app_.dispatcher(), "key" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":")" + key + R"("})");
    if (i % 100 == 0) std::this_thread::sleep_for(1ms);  // now and then the session idles
  }
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(answers_.answer("key" + std::to_string(i), 20s), "null");
  ASSERT_TRUE(eventually([&] {
    const std::string shown = output_of(1);
    return shown.size() >= typed.size() && shown.substr(shown.size() - typed.size()) == typed;
  }, 10s)) << output_of(1).substr(output_of(1).size() > 80 ? output_of(1).size() - 80 : 0);
  // Once the session sits idle, a keystroke goes out on the submitting thread: it is answered
  // before the submit returns, and its echo still comes back through the session's task.
  std::this_thread::sleep_for(200ms);
  answers_.submit(app_.dispatcher(), "idle key", "ssh_write",
                  R"({"sessionId":"session-1","data":"Q"})");
  EXPECT_TRUE(answers_.answered("idle key")) << "the write waited for the session's worker";
  EXPECT_EQ(answers_.answer("idle key"), "null");
  EXPECT_TRUE(eventually([&] {
    const std::string shown = output_of(1);
    return shown.size() > typed.size() && shown.substr(shown.size() - typed.size() - 1) == typed + "Q";
  }, 10s));
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

}  // namespace
}  // namespace halvion
