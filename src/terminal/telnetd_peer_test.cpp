// A real login through inetutils telnetd on loopback: the device's own prompts answered in
// the terminal, as a user does, with every option the server offers refused but the window
// size, which the server gets from the connect and from each resize.
#include <gtest/gtest.h>

#include <string>

#include "terminal/testing/telnet_app_fixture.h"
#include "terminal/testing/telnetd_peer.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

class TelnetdLoginTest : public testing::TelnetAppTest {
 protected:
  // The whole of the output is searched at each try, so a text that already came counts at once; a
  // test must wait for one that nothing earlier could have printed.
  bool output_contains(const std::string& text, std::chrono::milliseconds limit = 15s) {
    return testing::eventually([&] { return output_text().find(text) != std::string::npos; },
                               limit);
  }
  // The text goes into the JSON unescaped, so it must hold no quote or backslash. In the raw
  // string \r stays two characters, the JSON escape for the carriage return.
  std::string write_line(const std::string& text) {
    // The terminal's Enter is a carriage return; it goes out as it is.
    return call("ssh_write", R"({"sessionId":"session-1","data":")" + text + R"(\r"})");
  }
};

TEST_F(TelnetdLoginTest, LogsInRunsACommandAndEndsOnExit) {
  testing::TelnetdPeer server(HALVION_TELNETD_PEER, dir_->root() / "telnetd");
  // Checked before started(), so that a server that failed fails the test and is not passed over
  // as a skip.
  ASSERT_FALSE(server.failed()) << server.skip_reason();
  if (!server.started()) GTEST_SKIP() << server.skip_reason();
  add_device("lab-telnet", "telnet", server.port());

  // The last raw string needs the delimiter x because its text holds a parenthesis followed by a
  // quote, which would end a plain one.
  EXPECT_EQ(connect("lab-telnet"),
            R"({"sessionId":"session-1","message":"Telnet session opened on 127.0.0.1:)" +
                std::to_string(server.port()) + R"x( (lab-telnet)"})x");
  ASSERT_TRUE(output_contains("login: ")) << output_text();
  // "null" says only that the line was queued; the wait for the next prompt shows that the server
  // got it.
  EXPECT_EQ(write_line(server.user()), "null");
  ASSERT_TRUE(output_contains("Password: ")) << output_text();
  EXPECT_EQ(write_line(server.password()), "null");
  ASSERT_TRUE(output_contains("$ ")) << output_text();

  // The shell works out 6*7, so "telnet-42" can come only from the command having run: the echo of
  // the typed line still reads $((6*7)).
  EXPECT_EQ(write_line("echo telnet-$((6*7))"), "null");
  ASSERT_TRUE(output_contains("telnet-42")) << output_text();
  EXPECT_EQ(output_text().find(server.password()), std::string::npos)
      << "the login does not echo the password";

  EXPECT_EQ(write_line("exit"), "null");
  ASSERT_TRUE(testing::eventually([&] {
    return !events().empty() &&
           events().back() ==
               R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnected"})";
  })) << "the server's close ends the session";
  // Asked again until refused, since the status event alone does not show that the session is
  // already gone for later writes.
  EXPECT_TRUE(testing::eventually([&] {
    return call("ssh_write", R"({"sessionId":"session-1","data":"x"})") ==
           "err: No SSH session is open.";
  }));
}

TEST_F(TelnetdLoginTest, TheServerHasTheScreensSizeFromTheStartAndAfterEachResize) {
  testing::TelnetdPeer server(HALVION_TELNETD_PEER, dir_->root() / "telnetd");
  ASSERT_FALSE(server.failed()) << server.skip_reason();
  if (!server.started()) GTEST_SKIP() << server.skip_reason();
  add_device("lab-telnet", "telnet", server.port());

  ASSERT_EQ(call("telnet_connect_device", R"({"deviceId":"lab-telnet","cols":97,"rows":31})")
                .rfind(R"({"sessionId":"session-1")", 0),
            0u);
  ASSERT_TRUE(output_contains("login: ")) << output_text();
  EXPECT_EQ(write_line(server.user()), "null");
  ASSERT_TRUE(output_contains("Password: ")) << output_text();
  EXPECT_EQ(write_line(server.password()), "null");
  ASSERT_TRUE(output_contains("$ ")) << output_text();
  EXPECT_EQ(write_line("stty size"), "null");
  // stty prints the rows first, so 97 columns by 31 rows read "31 97".
  EXPECT_TRUE(output_contains("31 97")) << output_text();

  // Both sides change, so the first answer still in the output cannot match "44 133". The resize
  // is submitted before the second stty and keeps that place in the queue.
  EXPECT_EQ(call("ssh_resize", R"({"sessionId":"session-1","cols":133,"rows":44})"), "null");
  EXPECT_EQ(write_line("stty size"), "null");
  EXPECT_TRUE(output_contains("44 133")) << output_text();
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

}  // namespace
}  // namespace halvion
