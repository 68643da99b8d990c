// A Telnet session's connection as its task uses it (session_transport.h): the TCP socket,
// non-blocking, read 4096 bytes at a time through the option filter (telnet_filter.h), whose
// answers go back to the device before anything else. The screen's size given at the start is
// what the device gets when it asks for the window size; once agreed, each resize sends the new
// size (a message the connection did not take at once goes before the next write or answer).
#pragma once

#include <asio/ip/tcp.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "terminal/descriptor_waiter.h"
#include "terminal/session_transport.h"
#include "terminal/telnet_filter.h"
#include "terminal/terminal_size.h"

namespace halvion {

inline constexpr std::size_t kTelnetReadSize = 4096;

class TelnetTransport final : public SessionTransport {
 public:
  TelnetTransport(asio::ip::tcp::socket socket, std::optional<TerminalSize> window);
  // Shuts the sending direction down and closes the connection.
  ~TelnetTransport() override;
  TelnetTransport(const TelnetTransport&) = delete;
  TelnetTransport& operator=(const TelnetTransport&) = delete;

  const char* name() const override { return "Telnet"; }
  std::optional<TransportInput> read() override;
  Result<std::size_t> write_some(std::string_view bytes) override;
  Task<void> wait(bool input, bool output, std::vector<int> others) override;
  Status resize(std::uint32_t cols, std::uint32_t rows) override;
  std::vector<std::string> hang_up() override;
  std::uint64_t delivered() override;
  bool flushed() override;
  void abandon() override;

 private:
  asio::ip::tcp::socket socket_;
  DescriptorWaiter waiter_;
  std::vector<int> watched_others_;
  TelnetFilterState filter_;
  std::array<char, kTelnetReadSize> buffer_{};
  std::uint64_t taken_ = 0;  // every byte the socket took
  std::string unsent_;  // the start of a window-size message the connection has not taken yet
};

}  // namespace halvion
