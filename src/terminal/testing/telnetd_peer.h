// Test support: the real Telnet server of tests/peers/telnetd (inetutils telnetd under a
// private inetd on loopback) with a throw-away user and a random password, started for one
// test and stopped with it. Needs root; `skip_reason()` says why it could not start.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace halvion::testing {

class TelnetdPeer {
 public:
  // `script` is tests/peers/telnetd; `dir` a folder of the test's own.
  TelnetdPeer(std::filesystem::path script, std::filesystem::path dir)
      : script_(std::move(script)), dir_(std::move(dir)) {
    user_ = "halvion-t" + std::to_string(getpid());
    std::random_device random;
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 20; ++i) password_.push_back(digits[random() % 36]);
    if (geteuid() != 0) {
      skip_reason_ = "the real telnetd login needs root (CI runs as root)";
      return;
    }
    int status = 0;
    const std::string out = run({"start", dir_.string(), user_}, password_ + "\n", status);
    if (status == 77) {
      skip_reason_ = "tests/peers/telnetd cannot run here";
    } else if (status != 0 || out.empty()) {
      skip_reason_ = "tests/peers/telnetd failed to start (exit " + std::to_string(status) + ")";
      failed_ = true;
    } else {
      port_ = static_cast<std::uint16_t>(std::stoi(out));
      started_ = true;
    }
  }
  ~TelnetdPeer() {
    if (!started_) return;
    int status = 0;
    run({"stop", dir_.string()}, "", status);
  }
  TelnetdPeer(const TelnetdPeer&) = delete;
  TelnetdPeer& operator=(const TelnetdPeer&) = delete;

  bool started() const { return started_; }
  // Not root or no telnetd: a skip. Root and a failed start: a failure.
  bool failed() const { return failed_; }
  const std::string& skip_reason() const { return skip_reason_; }
  std::uint16_t port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }

 private:
  // Runs the script with `input` on its standard input: its standard output, trimmed.
  std::string run(const std::vector<std::string>& args, const std::string& input, int& status) {
    int in_pipe[2];
    int out_pipe[2];
    // Close-on-exec: the server the script leaves running must not hold our pipe open.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
      status = -1;
      return {};
    }
    // Made before the fork: the child of a threaded process must not allocate.
    std::vector<char*> argv{const_cast<char*>(script_.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      close(in_pipe[1]);
      close(out_pipe[0]);
      execv(script_.c_str(), argv.data());
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    [[maybe_unused]] ssize_t written = write(in_pipe[1], input.data(), input.size());
    close(in_pipe[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(out_pipe[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  std::filesystem::path script_;
  std::filesystem::path dir_;
  std::string user_;
  std::string password_;
  std::string skip_reason_;
  bool started_ = false;
  bool failed_ = false;
  std::uint16_t port_ = 0;
};

}  // namespace halvion::testing
