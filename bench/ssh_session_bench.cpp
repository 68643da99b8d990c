// SSH session throughput and keystroke echo against Debian's OpenSSH server on loopback (the
// test sshd of tests/peers; needs root). Not a timed test: it prints its figures.
//
// Throughput: the remote side prints about 256 MiB of text (base64 of random bytes, made
// before timing) through the session task into ssh-output events written as halvion-invoke
// lines (to /dev/null), against OpenSSH's own client running the same remote command on a
// PTY to /dev/null in the same run (its handshake time, measured with `true`, taken off).
// Echo: 1,000 one-byte ssh_writes against a remote `cat` in raw mode, each timed from the
// write to its echo's ssh-output event.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/application.h"
#include "invoke_session.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/session_commands.h"
#include "terminal/ssh_connect_commands.h"
#include "terminal/ssh_host_key_commands.h"
#include "test_sshd.h"

namespace halvion {
namespace {

using Clock = std::chrono::steady_clock;

// Events go out as halvion-invoke lines; the bench watches them on the way.
class WatchedLineSink final : public EventSink {
 public:
  explicit WatchedLineSink(LineWriter& writer) : lines_(writer) {}
  void emit(std::string_view event, std::string payload_json) override {
    const bool output = event == "ssh-output";
    const bool eof = payload_json.find("SSH EOF received") != std::string::npos;
    lines_.emit(event, std::move(payload_json));
    std::lock_guard lock(mutex_);
    if (output) ++outputs_;
    if (eof) ended_ = true;
    changed_.notify_all();
  }
  std::size_t outputs() {
    std::lock_guard lock(mutex_);
    return outputs_;
  }
  bool wait_for_outputs_above(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return outputs_ > count; });
  }
  bool wait_for_end(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return ended_; });
  }

 private:
  LineEventSink lines_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t outputs_ = 0;
  bool ended_ = false;
};

std::string call(CommandDispatcher& dispatcher, const std::string& name, std::string args) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::string> answer;
  dispatcher.submit(name, args, Responder([&](CommandAnswer a) {
    std::lock_guard lock(mutex);
    answer = a.ok() ? *a : "err: " + a.error();
    done.notify_all();
  }));
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return answer.has_value(); });
  return *answer;
}

void submit(CommandDispatcher& dispatcher, const std::string& name, std::string args) {
  dispatcher.submit(name, args, Responder([](CommandAnswer) {}));
}

double seconds_of(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::cerr << "failed: " << command << "\n";
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int run() {
  char pattern[] = "/tmp/halvion-ssh-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  chmod(dir.c_str(), 0755);
  const std::string key = (dir / "client_key").string();
  if (std::system(("ssh-keygen -q -t ed25519 -N '' -f " + key).c_str()) != 0) return 1;
  std::filesystem::copy_file(key + ".pub", dir / "authorized_keys");
  chmod((dir / "authorized_keys").c_str(), 0644);

  testing::TestSshd server = testing::TestSshd::start(
      {"PubkeyAuthentication yes", "AuthorizedKeysFile " + (dir / "authorized_keys").string()});
  if (server.skipped()) {
    std::cout << "skipped: " << server.skip_reason();
    return 0;
  }
  if (!server.ok()) {
    std::cerr << server.failure();
    return 1;
  }
  const std::string port = std::to_string(server.port());
  const std::string ssh = "ssh -q -tt -i " + key +
                          " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null"
                          " -o BatchMode=yes -p " + port + " " + server.user() + "@127.0.0.1 ";
  // 192 MiB of random bytes give 256 MiB of base64 (plus a newline every 76 characters).
  if (std::system((ssh + "'head -c 201326592 /dev/urandom | base64 > data.txt' > /dev/null")
                      .c_str()) != 0) {
    return 1;
  }
  const double text_bytes = 201326592.0 / 3 * 4 * 77 / 76;

  std::ofstream null_out("/dev/null");
  LineWriter writer(null_out);
  WatchedLineSink events(writer);
  CommandRows rows = ssh_connect_command_rows();
  for (CommandRows more : {terminal_session_command_rows(), ssh_host_key_command_rows()}) {
    for (CommandRow& row : more) rows.push_back(std::move(row));
  }
  auto* paths = new testing::TempAppDir();
  Application app(std::move(rows), std::unique_ptr<AppPathResolver>(paths), events);
  {
    auto connection = open_inventory_database(*paths);
    if (!connection.ok()) return 1;
    testing::run(*connection,
                 "INSERT INTO devices (id, hostname, management_ip, connection_protocol, "
                 "connection_port, vendor, model, role, location, os, uptime, status, "
                 "device_group) VALUES ('dev', 'dev', '127.0.0.1', 'ssh', " + port +
                     ", 'v', '-', '-', '-', '-', '-', 'online', 'g')");
  }
  CommandDispatcher& dispatcher = app.dispatcher();
  call(dispatcher, "ssh_trust_host_key",
       R"({"host":"127.0.0.1","port":)" + port + R"(,"fingerprint":")" + server.fingerprint() +
           R"("})");
  const std::string connect_args = R"({"deviceId":"dev","username":")" + server.user() +
                                   R"(","password":")" + server.password() + R"("})";

  // Throughput, ours: from the write of the command to the remote's end of data.
  std::cout << call(dispatcher, "ssh_connect_transient", connect_args) << "\n";
  events.wait_for_outputs_above(0, std::chrono::seconds(10));
  const auto start = Clock::now();
  submit(dispatcher, "ssh_write", R"({"sessionId":"session-1","data":"cat data.txt; exit\n"})");
  if (!events.wait_for_end(std::chrono::seconds(600))) return 1;
  const double ours = std::chrono::duration<double>(Clock::now() - start).count();
  const double handshake = seconds_of(ssh + "true > /dev/null");
  const double theirs = seconds_of(ssh + "'cat data.txt' > /dev/null") - handshake;
  const double mb = text_bytes / 1e6;
  std::printf("throughput: halvion %.1f MB/s (%.2f s, %zu events), ssh %.1f MB/s (%.2f s); "
              "ratio %.2f\n",
              mb / ours, ours, events.outputs(), mb / theirs, theirs, theirs / ours);

  // Echo: one byte at a time against `cat` in raw mode.
  std::cout << call(dispatcher, "ssh_connect_transient", connect_args) << "\n";
  submit(dispatcher, "ssh_write", R"({"sessionId":"session-2","data":"stty raw -echo; cat\n"})");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::vector<double> micros;
  for (int i = 0; i < 1000; ++i) {
    const std::size_t before = events.outputs();
    const auto sent = Clock::now();
    submit(dispatcher, "ssh_write", R"({"sessionId":"session-2","data":"a"})");
    if (!events.wait_for_outputs_above(before, std::chrono::seconds(10))) return 1;
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("echo: median %.0f us, p99 %.0f us over %zu writes\n", micros[micros.size() / 2],
              micros[micros.size() * 99 / 100], micros.size());
  call(dispatcher, "ssh_disconnect", R"({"sessionId":"session-2"})");
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace halvion

int main() { return halvion::run(); }
