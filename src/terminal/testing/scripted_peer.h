// Test support: a device stand-in on a loopback TCP port whose bytes the test writes and
// reads exactly. It accepts one connection, records every byte it receives (or none, until
// told to read, for a device that stalls), and notes when the other side ends its data.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "terminal/testing/terminal_test_support.h"

namespace halvion::testing {

class ScriptedPeer {
 public:
  enum class Reading { at_once, when_told };

  explicit ScriptedPeer(Reading reading = Reading::at_once, int receive_buffer = 0)
      : reading_now_(reading == Reading::at_once) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    // A small receive buffer makes a stalled device fill up quickly.
    if (receive_buffer > 0) {
      setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd_, 1) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("loopback listen failed");
    }
    port_ = ntohs(address.sin_port);
    worker_ = std::thread([this] { serve(); });
  }
  ~ScriptedPeer() {
    stopping_ = true;
    shutdown(listen_fd_, SHUT_RDWR);
    {
      std::lock_guard lock(mutex_);
      if (connection_fd_ >= 0) shutdown(connection_fd_, SHUT_RDWR);
    }
    worker_.join();
    close(listen_fd_);
    if (connection_fd_ >= 0) close(connection_fd_);
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  std::uint16_t port() const { return port_; }

  bool wait_connected() {
    return eventually([&] {
      std::lock_guard lock(mutex_);
      return connection_fd_ >= 0;
    });
  }
  void send(std::string_view bytes) {
    int fd = -1;
    {
      std::lock_guard lock(mutex_);
      fd = connection_fd_;
    }
    if (fd < 0 || ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                      static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("peer send failed");
    }
  }
  // Ends the connection from the device's side.
  void close_connection() {
    std::lock_guard lock(mutex_);
    if (connection_fd_ >= 0) shutdown(connection_fd_, SHUT_RDWR);
  }
  void start_reading() { reading_now_ = true; }

  std::string received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool wait_received(std::size_t bytes) {
    return eventually([&] { return received().size() >= bytes; });
  }
  bool wait_end_of_data() {
    return eventually([&] { return end_of_data_.load(); });
  }
  bool saw_end_of_data() const { return end_of_data_; }

 private:
  void serve() {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard lock(mutex_);
      connection_fd_ = fd;
    }
    while (!reading_now_ && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    char buffer[65536];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (n == 0) end_of_data_ = true;
        return;
      }
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> reading_now_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> end_of_data_{false};
  std::mutex mutex_;
  int connection_fd_ = -1;
  std::string received_;
  std::thread worker_;
};

// A loopback port on which nothing listens: bound once, then let go.
inline std::uint16_t refused_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace halvion::testing
