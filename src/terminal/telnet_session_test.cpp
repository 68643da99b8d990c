#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/utf8_cuts.h"
#include "terminal/session_output.h"
#include "terminal/session_task.h"
#include "terminal/telnet_transport.h"
#include "terminal/testing/scripted_peer.h"
#include "terminal/testing/telnet_app_fixture.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;
using testing::b;
using testing::eventually;
using testing::ScriptedPeer;

class TelnetSessionTest : public testing::TelnetAppTest {
 protected:
  // session-1, to `device` as the device "edge-1".
  void open_session(ScriptedPeer& device) {
    add_device("edge-1", "telnet", device.port());
    ASSERT_EQ(connect("edge-1").substr(0, 27), R"({"sessionId":"session-1","m)");
    ASSERT_TRUE(device.wait_connected());
  }
};

TEST_F(TelnetSessionTest, RefusesOptionsBeforeOutputAndPassesWritesUnchanged) {
  ScriptedPeer device;
  add_device("edge-1", "telnet", device.port());
  EXPECT_EQ(connect("edge-1"), R"({"sessionId":"session-1","message":"Telnet session opened on 127.0.0.1:)" +
                                   std::to_string(device.port()) + R"x( (edge-1)"})x");
  ASSERT_TRUE(device.wait_connected());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device.received(), "") << "nothing is sent at connect";
  EXPECT_TRUE(events().empty()) << "the task says nothing when it starts";

  device.send(b({255, 251, 1, 255, 253, 24}) + "Login: ");
  ASSERT_TRUE(events_.wait_for_count(1));
  EXPECT_EQ(events()[0], R"(ssh-output {"sessionId":"session-1","data":"Login: "})");
  ASSERT_TRUE(device.wait_received(6));
  EXPECT_EQ(device.received(), b({255, 254, 1, 255, 252, 24}));

  // Text goes out byte for byte: no line-end translation, no escaping of 255 on the way out.
  EXPECT_EQ(write(R"("admin\r\nsh ver | é\n")"), "null");
  EXPECT_EQ(write(R"("")"), "null");
  EXPECT_EQ(call("ssh_resize", R"({"sessionId":"session-1","cols":100,"rows":30})"), "null");
  EXPECT_EQ(write(R"("\u00ff")"), "null");
  const std::string sent = b({255, 254, 1, 255, 252, 24}) + "admin\r\nsh ver | \xC3\xA9\n\xC3\xBF";
  ASSERT_TRUE(device.wait_received(sent.size()));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(device.received(), sent) << "an empty write and a resize send nothing";

  // A character split over two reads waits for its second half; an escaped 255 is invalid.
  device.send("\xC3");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(events_.count(), 1u);
  device.send(std::string("\xA9") + b({255, 255}) + "#");
  ASSERT_TRUE(events_.wait_for_count(2));
  EXPECT_EQ(events()[1],
            "ssh-output {\"sessionId\":\"session-1\",\"data\":\"\xC3\xA9\xEF\xBF\xBD#\"}");

  // The program's end does not wait for an open session.
  const auto before = std::chrono::steady_clock::now();
  app_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
  EXPECT_TRUE(device.wait_end_of_data());
}

TEST_F(TelnetSessionTest, ACharacterCutAtAnyByteBetweenReadsComesOutWhole) {
  ScriptedPeer device;
  open_session(device);
  std::string sent;
  for (const testing::Utf8Cut& cut : testing::utf8_cuts()) {
    // Apart in time, so that the task reads the two halves one by one.
    device.send("<" + cut.first);
    std::this_thread::sleep_for(20ms);
    device.send(cut.rest + ">");
    std::this_thread::sleep_for(20ms);
    sent += "<" + cut.character + ">";
  }
  // The end cuts the last character off: one replacement, before the last event.
  device.send("\xE2\x94");
  std::this_thread::sleep_for(20ms);
  device.close_connection();
  ASSERT_TRUE(eventually([&] {
    return !events().empty() && events().back().find("Telnet disconnected") != std::string::npos;
  }));
  EXPECT_EQ(output_text(), sent + "\xEF\xBF\xBD");
}

// A device that sends without pause while the screen is behind.
class FloodingDevice {
 public:
  explicit FloodingDevice(ScriptedPeer& peer, std::string text)
      : text_(std::move(text)), sender_([this, &peer] {
          try {
            peer.send(text_);
          } catch (const std::exception&) {
            // The session went first: the rest can no longer be sent.
          }
          done_ = true;
        }) {}
  ~FloodingDevice() { sender_.join(); }
  bool done() const { return done_; }

 private:
  std::string text_;
  std::atomic<bool> done_{false};
  std::thread sender_;
};

std::string flood_text(std::size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    text += "line " + std::to_string(line) + " \xE2\x94\x80\xE2\x94\x80 interface up\r\n";
  }
  return text + "END\r\n";
}

TEST_F(TelnetSessionTest, ASessionReadsOnlyAsFastAsTheScreenDrawsAndLosesNothing) {
  ScriptedPeer device;
  open_session(device);
  device.start_reading();
  events_.hold_output();
  const std::string text = flood_text(12u << 20);
  {
    FloodingDevice flood(device, text);
    // The session stops at its allowance; the rest waits in the network, the device blocked.
    ASSERT_TRUE(eventually([&] { return events_.output_bytes() >= kSessionOutputSizing.first; }));
    std::this_thread::sleep_for(300ms);
    const std::size_t held = events_.output_bytes();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(events_.output_bytes(), held);
    // One read past the allowance at most.
    EXPECT_LT(output_text().size(), kSessionOutputSizing.first + kTelnetReadSize);
    EXPECT_FALSE(flood.done());
    // Keystrokes still reach the device at once.
    EXPECT_EQ(write(R"("show run\r")"), "null");
    EXPECT_TRUE(device.wait_received(9));
    events_.release_output();
    ASSERT_TRUE(eventually([&] { return flood.done(); }, 60s));
  }
  ASSERT_TRUE(eventually([&] {
    const std::string shown = output_text();
    return shown.size() >= 5 && shown.substr(shown.size() - 5) == "END\r\n";
  }, 60s));
  EXPECT_TRUE(output_text() == text) << "every byte, in order";
}

TEST_F(TelnetSessionTest, ADisconnectEndsASessionWhoseOutputIsHeld) {
  ScriptedPeer device;
  open_session(device);
  events_.hold_output();
  FloodingDevice flood(device, flood_text(12u << 20));
  ASSERT_TRUE(eventually([&] { return events_.output_bytes() >= kSessionOutputSizing.first; }));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
  ASSERT_TRUE(eventually([&] {
    return events().back().find("Telnet disconnected") != std::string::npos;
  }, 1s));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  device.close_connection();
}

TEST_F(TelnetSessionTest, DisconnectAndDeviceCloseEndTheSessionWithTheirEvents) {
  ScriptedPeer first;
  ScriptedPeer second;
  add_device("edge-1", "telnet", first.port());
  add_device("edge-2", "telnet", second.port());
  ASSERT_EQ(connect("edge-1").substr(0, 27), R"({"sessionId":"session-1","m)");
  ASSERT_EQ(connect("edge-2").substr(0, 27), R"({"sessionId":"session-2","m)");
  ASSERT_TRUE(first.wait_connected() && second.wait_connected());

  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
  EXPECT_TRUE(first.wait_end_of_data());
  second.close_connection();
  ASSERT_TRUE(events_.wait_for_count(3));
  std::this_thread::sleep_for(100ms);
  std::vector<std::string> seen = events();
  const std::vector<std::string> by_disconnect{
      R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnecting"})",
      R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnected"})"};
  const std::string by_device = R"(ssh-status {"sessionId":"session-2","message":"Telnet disconnected"})";
  ASSERT_EQ(seen.size(), 3u);
  std::erase(seen, by_device);
  EXPECT_EQ(seen, by_disconnect) << "the device's close says only disconnected";

  EXPECT_TRUE(testing::eventually([&] {
    return call("ssh_write", R"({"sessionId":"session-2","data":"x"})") ==
           "err: No SSH session is open.";
  })) << "both slots are removed at the end";
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"),
            "err: No SSH session is open.");
  EXPECT_EQ(events_.count(), 3u);
}

// A paste far larger than the socket's buffers to a device that echoes: the device stops
// reading while its echo waits for us, so the session reads while its write waits. The paste
// arrives whole, the keystrokes after it go out, and every echoed byte is shown.
TEST_F(TelnetSessionTest, ALongPasteToAnEchoingDeviceArrivesWholeAndKeystrokesFollow) {
  ScriptedPeer device(ScriptedPeer::Reading::echoing);
  open_session(device);
  std::string paste;
  for (int i = 0; paste.size() < (32u << 20); ++i) paste += std::to_string(i) + ",";
  EXPECT_EQ(write("\"" + paste + "\""), "null");
  EXPECT_EQ(write(R"("after-one,")"), "null");
  EXPECT_EQ(write(R"("after-two")"), "null");
  const std::string sent = paste + "after-one,after-two";
  ASSERT_TRUE(device.wait_received(sent.size(), 60s)) << device.received_size() << " of " << sent.size();
  EXPECT_TRUE(device.received() == sent) << "every byte, in order";
  ASSERT_TRUE(eventually([&] { return events_.last().find("after-two") != std::string::npos; }, 60s))
      << events_.last().substr(0, 200);
  EXPECT_TRUE(output_text() == sent) << "every echoed byte is shown, in order";
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

TEST_F(TelnetSessionTest, ConnectFailuresInTheirOrder) {
  add_device("telnet-caps", "Telnet", 23);
  add_device("telnet-blank", " telnet", 23);
  add_device("ssh-box", "ssh", 22);
  add_device("bad-port", "telnet", 70000);
  add_device("refused", "telnet", testing::refused_loopback_port());
  struct Case {
    const char* device;
    std::string answer;
  } cases[] = {
      {"missing", "err: Device not found."},
      {" refused", "err: Device not found."},  // the id is not trimmed
      {"telnet-caps", "err: Device connection protocol is not telnet."},
      {"telnet-blank", "err: Device connection protocol is not telnet."},
      {"ssh-box", "err: Device connection protocol is not telnet."},
      {"bad-port", "err: Inventory database error: Integer 70000 out of range at index 3"},
      {"refused", "err: Telnet connect error: Connection refused"},
  };
  for (const Case& c : cases) EXPECT_EQ(connect(c.device), c.answer) << c.device;
  EXPECT_EQ(write(R"("x")"), "err: No SSH session is open.") << "the refused connect left no slot";

  // Only the refused connect took a session number: the database failures came before it.
  ScriptedPeer device;
  add_device("edge-1", "telnet", device.port());
  EXPECT_EQ(connect("edge-1").substr(0, 27), R"({"sessionId":"session-2","m)");
}

// A device whose connects go unanswered (its packets dropped) ends the connect at the TCP
// limit instead of the system's two minutes, and leaves no slot.
TEST_F(TelnetSessionTest, AConnectNobodyAnswersEndsAtTheTcpLimit) {
  testing::UnansweredLoopbackPort dropping;
  add_device("dropping", "telnet", dropping.port());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call("telnet_connect_device", R"({"deviceId":"dropping"})", 25s),
            "err: Telnet connect error: TCP connect timed out after 15 s");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 15s);
  EXPECT_LT(took, 20s);
  EXPECT_EQ(write(R"("x")"), "err: No SSH session is open.");
}

// Engineers write an IPv6 management address bare or in brackets; both reach the device, and
// the message shows it in brackets before the port.
TEST_F(TelnetSessionTest, AnIpv6AddressConnectsBareOrInBrackets) {
  if (!testing::has_ipv6_loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
  int session = 0;
  for (const std::string address : {"::1", "[::1]"}) {
    ScriptedPeer device(ScriptedPeer::Reading::at_once, 0, AF_INET6);
    const std::string id = "edge-" + std::to_string(++session);
    add_device(id, "telnet", device.port(), "", address);
    const std::string sid = "session-" + std::to_string(session);
    EXPECT_EQ(connect(id), R"({"sessionId":")" + sid + R"(","message":"Telnet session opened on [::1]:)" +
                               std::to_string(device.port()) + " (" + id + ")\"}")
        << address;
    ASSERT_TRUE(device.wait_connected()) << address;
    device.send("Login: ");
    const std::string output = R"(ssh-output {"sessionId":")" + sid + R"(","data":"Login: "})";
    ASSERT_TRUE(testing::eventually([&] {
      const std::vector<std::string> all = events();
      return std::find(all.begin(), all.end(), output) != all.end();
    })) << address;
    EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":")" + sid + R"("})"), "null");
    EXPECT_TRUE(device.wait_end_of_data()) << address;
  }
}

TEST_F(TelnetSessionTest, DisconnectReachesASessionWhoseDeviceReadsNothing) {
  ScriptedPeer device(ScriptedPeer::Reading::when_told, 4096);
  add_device("edge-1", "telnet", device.port());
  ASSERT_EQ(connect("edge-1").substr(0, 27), R"({"sessionId":"session-1","m)");
  ASSERT_TRUE(device.wait_connected());

  // Large writes fill the socket's buffers; then the channel fills; then writes wait for room.
  const std::string chunk = "\"" + std::string(60000, 'x') + "\"";
  const int writes = 400;
  for (int i = 0; i < writes; ++i) {
    answers_.submit(app_->dispatcher(), "w" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":)" + chunk + "}");
  }
  ASSERT_EQ(answers_.answer("w110"), "null");
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(answers_.answered("w399")) << "the last writes wait for room";

  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})", 5s), "null");
  ASSERT_TRUE(events_.wait_for_count(2, 5s));
  EXPECT_EQ(events(), (std::vector<std::string>{
                          R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnecting"})",
                          R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnected"})"}));
  for (int i = 0; i < writes; ++i) {
    const std::string answer = answers_.answer("w" + std::to_string(i), 5s);
    EXPECT_TRUE(answer == "null" || answer == "err: SSH channel ended." ||
                answer == "err: SSH session is not connected." ||
                answer == "err: No SSH session is open.")
        << "w" << i << ": " << answer;
  }
  EXPECT_EQ(answers_.answered_count(), static_cast<std::size_t>(writes + 2))
      << "every write, the connect and the disconnect answered once";
  // The write it stalled in was cut: the connection was reset, not left to deliver its rest.
  device.start_reading();
  EXPECT_TRUE(device.wait_reset());
}

// Writes queued behind each other to a slow device, then a disconnect while most wait: they
// still go out whole and in order while the device takes them. A device that stops taking has
// its connection closed at the write it stalls in: what it got is the writes in order, the
// last perhaps cut short, never another write glued to a cut one.
TEST_F(TelnetSessionTest, WritesQueuedBeforeADisconnectReachTheDeviceWholeAndInOrder) {
  for (const bool stops : {false, true}) {
    SCOPED_TRACE(stops ? "the device stops taking" : "the device takes slowly");
    ScriptedPeer device(ScriptedPeer::Reading::slowly, 4096);
    const std::string id = "edge-" + std::to_string(stops);
    add_device(id, "telnet", device.port());
    const std::string session = stops ? "session-2" : "session-1";
    ASSERT_EQ(connect(id).substr(0, 27), R"({"sessionId":")" + session + R"(","m)");
    ASSERT_TRUE(device.wait_connected());
    std::string sent;
    // Enough for a device that stops to leave more than the sockets' buffers take.
    const std::size_t size = stops ? 256 * 1024 : 16 * 1024;
    for (int i = 0; i < 40; ++i) {
      const std::string chunk(size, static_cast<char>('A' + i % 26));
      sent += chunk;
      answers_.submit(app_->dispatcher(), id + std::to_string(i), "ssh_write",
                      R"({"sessionId":")" + session + R"(","data":")" + chunk + R"("})");
    }
    std::this_thread::sleep_for(50ms);
    if (stops) {
      ASSERT_TRUE(device.wait_received(64 * 1024));
      device.stop_reading();
    }
    EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":")" + session + R"("})"), "null");
    const std::string ended =
        R"(ssh-status {"sessionId":")" + session + R"(","message":"Telnet disconnected"})";
    ASSERT_TRUE(eventually([&] { return events_.last() == ended; }, 30s)) << events_.last();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(answers_.answer(id + std::to_string(i)), "null");
    device.read_at_once();
    // A device that stopped has its connection reset at the cut write.
    ASSERT_TRUE(stops ? device.wait_reset() : device.wait_end_of_data());
    const std::string got = device.received();
    if (!stops) {
      EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
    } else {
      ASSERT_LT(got.size(), sent.size());
      EXPECT_TRUE(got == sent.substr(0, got.size())) << "none cut into another";
    }
  }
}

// A disconnect while long writes wait for the device ends in time whatever the device takes:
// one that stops reading at the disconnect is given up two seconds after it, however much room
// its last acknowledgements freed in our buffer; one that takes a sip now and then never stalls that long,
// and is given up five seconds after. Either way the connection is reset then.
TEST_F(TelnetSessionTest, ADisconnectEndsInTimeWhateverTheDeviceTakes) {
  struct Case {
    const char* device;
    ScriptedPeer::Reading reading;
    bool stops_at_the_disconnect;
    std::chrono::milliseconds at_least;
    std::chrono::milliseconds below;
  };
  const Case cases[] = {
      {"stops reading", ScriptedPeer::Reading::slowly, true, 1900ms, 3500ms},
      {"takes a sip every 1.5 s", ScriptedPeer::Reading::in_sips, false, 4900ms, 6500ms},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ScriptedPeer device(c.reading, 4096);
    const std::string id = "edge-" + std::to_string(++number);
    const std::string session = "session-" + std::to_string(number);
    add_device(id, "telnet", device.port());
    ASSERT_EQ(connect(id).substr(0, 27), R"({"sessionId":")" + session + R"(","m)");
    ASSERT_TRUE(device.wait_connected());
    const std::string chunk(256 * 1024, 'x');
    for (int i = 0; i < 64; ++i) {
      answers_.submit(app_->dispatcher(), id + "-" + std::to_string(i), "ssh_write",
                      R"({"sessionId":")" + session + R"(","data":")" + chunk + R"("})");
    }
    std::this_thread::sleep_for(500ms);  // the writes wait for the device
    if (c.stops_at_the_disconnect) device.stop_reading();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":")" + session + R"("})"), "null");
    const std::string ended =
        R"(ssh-status {"sessionId":")" + session + R"(","message":"Telnet disconnected"})";
    ASSERT_TRUE(eventually([&] { return events_.last() == ended; }, 15s)) << events_.last();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(took, c.at_least);
    EXPECT_LT(took, c.below);
    device.read_at_once();
    EXPECT_TRUE(device.wait_reset());
  }
  EXPECT_EQ(events(), (std::vector<std::string>{
                          R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnecting"})",
                          R"(ssh-status {"sessionId":"session-1","message":"Telnet disconnected"})",
                          R"(ssh-status {"sessionId":"session-2","message":"Telnet disconnecting"})",
                          R"(ssh-status {"sessionId":"session-2","message":"Telnet disconnected"})"}));
}

// Bytes of a device's option requests, WILL and DO in turn over every option code, and the
// refusals they ask for.
std::string option_requests(std::size_t bytes) {
  std::string requests;
  for (int i = 0; requests.size() + 3 <= bytes; ++i) requests += b({255, i % 2 ? 253 : 251, i % 256});
  return requests;
}
std::string refusals_of(const std::string& requests) {
  std::string refusals = requests;
  for (std::size_t at = 1; at < refusals.size(); at += 3) {
    refusals[at] = static_cast<char>(refusals[at] == static_cast<char>(251) ? 254 : 252);
  }
  return refusals;
}

std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// A device that floods option requests and never reads: the refusals the task holds stay
// bounded, it stops reading, and TCP holds the device back. Once the device reads, every
// request has its refusal, in order.
TEST_F(TelnetSessionTest, ADeviceThatFloodsOptionRequestsAndNeverReadsIsHeldBack) {
  ScriptedPeer device(ScriptedPeer::Reading::when_told, 4096);
  open_session(device);
  const std::string chunk = option_requests(64 * 1024);
  // Far more than the sockets' buffers hold (a few megabytes, tens at most).
  constexpr int kChunks = 2048;
  const std::size_t before = resident_bytes();
  std::atomic<int> chunks_sent{0};
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    try {
      while (!stop && chunks_sent < kChunks) {
        device.send(chunk);
        ++chunks_sent;
      }
    } catch (const std::exception&) {
    }
  });
  // Held back: the device gets nothing more through for a second.
  bool held_back = false;
  for (int seen = -1; !held_back && chunks_sent < kChunks;) {
    seen = chunks_sent;
    std::this_thread::sleep_for(1s);
    held_back = chunks_sent == seen;
  }
  stop = true;
  EXPECT_TRUE(held_back) << chunks_sent << " chunks went through";
  EXPECT_LT(resident_bytes(), before + (50u << 20));
  device.start_reading();
  flood.join();
  const int sent_chunks = chunks_sent;
  const std::string refusals = refusals_of(chunk);
  ASSERT_TRUE(device.wait_received(refusals.size() * sent_chunks, 60s)) << device.received_size();
  const std::string got = device.received();
  bool every_one = got.size() == refusals.size() * sent_chunks;
  for (std::size_t at = 0; every_one && at < got.size(); at += refusals.size()) {
    every_one = got.compare(at, refusals.size(), refusals) == 0;
  }
  EXPECT_TRUE(every_one) << "every WILL and DO refused, in order";
  EXPECT_TRUE(events().empty()) << "nothing for the screen";
  EXPECT_EQ(call("ssh_disconnect", R"({"sessionId":"session-1"})"), "null");
}

// A task started by hand, its session named by no slot: it reads and ends as any other.
TEST_F(TelnetSessionTest, ATaskWhoseSessionNoSlotNamesKeepsReading) {
  ScriptedPeer device;
  asio::ip::tcp::socket socket(app_->runtime().executor());
  socket.connect({asio::ip::make_address("127.0.0.1"), device.port()});
  ASSERT_TRUE(device.wait_connected());
  start_terminal_session_task(app_->handle(), "session-7", std::make_shared<TerminalSession>(),
                              std::make_unique<TelnetTransport>(std::move(socket), std::nullopt),
                              app_->runtime().executor());

  device.send("still here");
  ASSERT_TRUE(events_.wait_for_count(1));
  device.close_connection();
  ASSERT_TRUE(events_.wait_for_count(2));
  EXPECT_EQ(events(), (std::vector<std::string>{
                          R"(ssh-output {"sessionId":"session-7","data":"still here"})",
                          R"(ssh-status {"sessionId":"session-7","message":"Telnet disconnected"})"}));
}

}  // namespace
}  // namespace halvion
