// Test support: a device stand-in on a loopback TCP port whose bytes the test writes and
// reads exactly. It accepts one connection, records every byte it receives (or none, until
// told to read, for a device that stalls; a little at a time, for a slow device; or sends each
// back as it comes, for a device that echoes), and notes when the other side ends its data.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "terminal/testing/terminal_test_support.h"

namespace halvion::testing {

// Binds `fd` to a free port on the loopback address of `family`; the port in `port`.
inline bool bind_loopback(int fd, int family, std::uint16_t& port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_loopback;
    length = sizeof *address;
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *address;
  }
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  if (bind(fd, address, length) != 0 || getsockname(fd, address, &length) != 0) return false;
  port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                  : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  return true;
}

// A socket listening on the loopback address for one connection. stop() shuts it and that
// connection down, which ends an accept or a read blocked on another thread; the connection's
// descriptor stays its taker's to close.
class OneConnectionListener {
 public:
  // `receive_buffer`, when set, is the connection's (a small one fills up quickly).
  explicit OneConnectionListener(int family = AF_INET, int receive_buffer = 0) {
    listen_fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    if (receive_buffer > 0) {
      setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    if (!bind_loopback(listen_fd_, family, port_) || listen(listen_fd_, 1) != 0) {
      throw std::runtime_error("loopback listen failed");
    }
  }
  ~OneConnectionListener() { close(listen_fd_); }
  OneConnectionListener(const OneConnectionListener&) = delete;
  OneConnectionListener& operator=(const OneConnectionListener&) = delete;

  std::uint16_t port() const { return port_; }
  // Waits for the connection; -1 once stopped.
  int accept_one() {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    connection_fd_ = fd;
    return fd;
  }
  int connection() {
    std::lock_guard lock(mutex_);
    return connection_fd_;
  }
  void stop() {
    shutdown(listen_fd_, SHUT_RDWR);
    shut_connection();
  }
  void shut_connection() {
    std::lock_guard lock(mutex_);
    if (connection_fd_ >= 0) shutdown(connection_fd_, SHUT_RDWR);
  }

 private:
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  int connection_fd_ = -1;
};

class ScriptedPeer {
 public:
  // echoing: reads at once and sends every byte back before it reads on, as a terminal that
  // echoes does; while its own sending waits, it reads nothing. slowly: a kilobyte every two
  // milliseconds. in_sips: what its buffer holds every one and a half seconds.
  enum class Reading { at_once, when_told, echoing, slowly, in_sips };

  // `family` AF_INET6 listens on ::1 (see has_ipv6_loopback) instead of 127.0.0.1.
  explicit ScriptedPeer(Reading reading = Reading::at_once, int receive_buffer = 0,
                        int family = AF_INET)
      : listener_(family, receive_buffer), reading_now_(reading != Reading::when_told),
        echoing_(reading == Reading::echoing), slowly_(reading == Reading::slowly),
        in_sips_(reading == Reading::in_sips) {
    worker_ = std::thread([this] { serve(); });
  }
  ~ScriptedPeer() {
    stopping_ = true;
    listener_.stop();
    worker_.join();
    if (listener_.connection() >= 0) close(listener_.connection());
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  std::uint16_t port() const { return listener_.port(); }

  bool wait_connected() {
    return eventually([&] { return listener_.connection() >= 0; });
  }
  void send(std::string_view bytes) {
    const int fd = listener_.connection();
    if (fd < 0 || ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                      static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("peer send failed");
    }
  }
  // Ends the connection from the device's side.
  void close_connection() { listener_.shut_connection(); }
  void start_reading() { reading_now_ = true; }
  // From now on the device reads nothing, until start_reading().
  void stop_reading() { reading_now_ = false; }
  // A slow device reads all it gets at once from now on.
  void read_at_once() {
    slowly_ = false;
    in_sips_ = false;
    reading_now_ = true;
  }

  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t received_size() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  bool wait_received(std::size_t bytes, std::chrono::milliseconds limit = 10s) {
    return eventually([&] { return received_size() >= bytes; }, limit);
  }
  bool wait_end_of_data() {
    return eventually([&] { return end_of_data_.load(); });
  }
  bool saw_end_of_data() const { return end_of_data_; }
  // The connection was reset from our side: it ended without delivering all it held.
  bool wait_reset() {
    return eventually([&] { return reset_.load(); });
  }

 private:
  void serve() {
    const int fd = listener_.accept_one();
    if (fd < 0) return;
    char buffer[65536];
    for (;;) {
      if (!reading_now_ && !stopping_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if (slowly_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (in_sips_) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      const ssize_t n = recv(fd, buffer, slowly_ ? 1024 : sizeof buffer, 0);
      if (n <= 0) {
        if (n == 0) end_of_data_ = true;
        if (n < 0 && errno == ECONNRESET) reset_ = true;
        return;
      }
      {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
      }
      if (echoing_ && !send_all(fd, std::string_view(buffer, static_cast<std::size_t>(n)))) return;
    }
  }

  static bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  OneConnectionListener listener_;
  std::atomic<bool> reading_now_;
  const bool echoing_;
  std::atomic<bool> slowly_;
  std::atomic<bool> in_sips_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> end_of_data_{false};
  std::atomic<bool> reset_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread worker_;
};

// Whether this machine has the IPv6 loopback address ::1 (containers often run without).
inline bool has_ipv6_loopback() {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  std::uint16_t port = 0;
  const bool bound = bind_loopback(fd, AF_INET6, port);
  close(fd);
  return bound;
}

// A loopback port whose connects are never answered, as a device behind a firewall that drops
// them: its listener takes one connection that nobody accepts, and with its queue full the
// kernel drops every further SYN.
class UnansweredLoopbackPort {
 public:
  UnansweredLoopbackPort() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || !bind_loopback(listen_fd_, AF_INET, port_) ||
        listen(listen_fd_, 0) != 0) {
      throw std::runtime_error("loopback listen failed");
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    filler_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (filler_fd_ < 0 || connect(filler_fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      throw std::runtime_error("filling the listener's queue failed");
    }
  }
  ~UnansweredLoopbackPort() {
    close(filler_fd_);
    close(listen_fd_);
  }
  UnansweredLoopbackPort(const UnansweredLoopbackPort&) = delete;
  UnansweredLoopbackPort& operator=(const UnansweredLoopbackPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int filler_fd_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback port on which nothing listens: bound once, then let go.
inline std::uint16_t refused_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::uint16_t port = 0;
  bind_loopback(fd, AF_INET, port);
  close(fd);
  return port;
}

}  // namespace halvion::testing
