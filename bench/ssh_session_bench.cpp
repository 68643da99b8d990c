// SSH session throughput and keystroke echo against Debian's OpenSSH server on loopback (the
// test sshd of tests/peers; needs root). Not a timed test: it prints its figures.
//
// Throughput: the remote side prints about 256 MiB of text (base64 of random bytes, made
// before timing) through the session task into ssh-output events written as halvion-invoke
// lines (to /dev/null), against OpenSSH's own client running the same remote command on a
// PTY (`ssh -tt`) and without one (`ssh -T`) to /dev/null, in turns, three rounds (their
// handshake time, measured with `true`, taken off); medians are printed.
// Echo: 1,000 one-byte ssh_writes against a remote `cat` in raw mode, each timed from the
// write to its echo's ssh-output event, against OpenSSH's client with pipes on the same remote
// command (with and without a PTY), and against a bare libssh client (one thread, blocking
// reads, the same algorithms as ours: the floor of any program built on the library), in
// turns, nine rounds (each round's ratio is printed too);
// with the process's CPU time and context switches per echoed key, and the time the caller's
// thread spends in the dispatcher's submit of each write (it queues the write and wakes the
// session's task, which alone writes to the connection).
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include "app/application.h"
#include "invoke_session.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/libssh_handles.h"
#include "terminal/session_commands.h"
#include "terminal/ssh_client_config.h"
#include "terminal/ssh_client_options.h"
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
  void reset_end() {
    std::lock_guard lock(mutex_);
    ended_ = false;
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

constexpr int kRounds = 3;
// Echo rounds are short: more of them, in turns, keep a drift of the machine's load from
// falling on one side only.
constexpr int kEchoRounds = 9;
constexpr int kEchoes = 1000;

double percentile(std::vector<double> values, double at) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(static_cast<double>(values.size() - 1) * at)];
}
double median(const std::vector<double>& values) { return percentile(values, 0.5); }

struct CpuTime {
  double micros = 0;
  double switches = 0;
};
// User and system time and context switches of the whole process, every thread.
CpuTime process_cpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
  return {micros(usage.ru_utime) + micros(usage.ru_stime),
          static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

// OpenSSH's client running `command` with pipes for its standard input and output: kEchoes
// one-byte writes, each timed until its echo is read back.
bool echo_through_client(const std::string& command, std::vector<double>& micros) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setpgid(0, 0);  // its own group, so that the client goes with the shell that started it
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  // The login and `stty` first: a byte sent before the terminal is raw comes back twice (the
  // terminal's own echo and cat's), so one is sent, and all that came back is read, before
  // timing.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  char byte = 'a';
  bool ok = write(to_child[1], &byte, 1) == 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pollfd waiting{from_child[0], POLLIN, 0};
  while (ok && poll(&waiting, 1, 0) == 1) ok = read(from_child[0], &byte, 1) == 1;
  for (int i = 0; i < kEchoes && ok; ++i) {
    const auto sent = Clock::now();
    ok = write(to_child[1], &byte, 1) == 1 && read(from_child[0], &byte, 1) == 1;
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  close(to_child[1]);
  close(from_child[0]);
  kill(-child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (!ok) std::fprintf(stderr, "echo through the client failed: %s\n", command.c_str());
  return ok;
}

// libssh alone, as a client with nothing between the keystroke and the library: one thread
// that writes a byte and blocks in the library until its echo is read, on a PTY running
// `command`, with the same algorithms as ours and the bench's client key.
bool echo_through_bare_libssh(int port, const std::string& user, const std::string& key_path,
                              const std::string& command, std::vector<double>& micros) {
  SshSessionHandle session(ssh_new());
  if (!session) return false;
  ssh_options_set(session.get(), SSH_OPTIONS_HOST, "127.0.0.1");
  ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port);
  ssh_options_set(session.get(), SSH_OPTIONS_USER, user.c_str());
  ssh_key key = nullptr;
  if (!apply_ssh_client_config(session.get(), build_ssh_client_config()).ok() ||
      ssh_connect(session.get()) != SSH_OK ||
      ssh_pki_import_privkey_file(key_path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
    std::fprintf(stderr, "bare libssh: %s\n", ssh_get_error(session.get()));
    return false;
  }
  SshKeyHandle owned_key(key);
  SshChannelHandle channel;
  if (ssh_userauth_publickey(session.get(), nullptr, key) == SSH_AUTH_SUCCESS) {
    channel.reset(ssh_channel_new(session.get()));
  }
  if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK ||
      ssh_channel_request_pty_size(channel.get(), "xterm", 80, 24) != SSH_OK ||
      ssh_channel_request_exec(channel.get(), command.c_str()) != SSH_OK) {
    std::fprintf(stderr, "bare libssh: %s\n", ssh_get_error(session.get()));
    return false;
  }
  // As for the client: the terminal turns raw first, and what came back before is read.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  char byte = 'a';
  bool ok = ssh_channel_write(channel.get(), &byte, 1) == 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  while (ok && ssh_channel_poll(channel.get(), 0) > 0) {
    ok = ssh_channel_read(channel.get(), &byte, 1, 0) == 1;
  }
  for (int i = 0; i < kEchoes && ok; ++i) {
    const auto sent = Clock::now();
    ok = ssh_channel_write(channel.get(), &byte, 1) == 1 &&
         ssh_channel_read(channel.get(), &byte, 1, 0) == 1;
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  ssh_channel_close(channel.get());
  channel.reset();  // before the disconnect, which frees what channels are left
  ssh_disconnect(session.get());
  if (!ok) std::fprintf(stderr, "echo through bare libssh failed\n");
  return ok;
}

double seconds_of(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::cerr << "failed: " << command << "\n";
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int run() {
  // A client that goes early must not take the bench with it.
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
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

  const std::string cat_remote = "'cat data.txt' > /dev/null";
  const double handshake = seconds_of(ssh + "true > /dev/null");
  const std::string ssh_no_pty = std::regex_replace(ssh, std::regex(" -tt "), " -T ");
  const double mb = text_bytes / 1e6;
  std::vector<double> ours_s, tt_s, t_s;
  int session = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Ours: from the write of the command to the remote's end of data.
    const std::string id = "session-" + std::to_string(++session);
    events.reset_end();
    std::cout << call(dispatcher, "ssh_connect_transient", connect_args) << "\n";
    events.wait_for_outputs_above(events.outputs(), std::chrono::seconds(10));
    const auto start = Clock::now();
    submit(dispatcher, "ssh_write",
           R"({"sessionId":")" + id + R"(","data":"cat data.txt; exit\n"})");
    if (!events.wait_for_end(std::chrono::seconds(600))) return 1;
    ours_s.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    tt_s.push_back(seconds_of(ssh + cat_remote) - handshake);
    t_s.push_back(seconds_of(ssh_no_pty + cat_remote) - handshake);
  }
  const double ours = median(ours_s), tt = median(tt_s), t = median(t_s);
  std::printf("throughput (median of %d rounds, %.0f MB): halvion %.1f MB/s, ssh -tt %.1f MB/s, "
              "ssh -T %.1f MB/s; halvion/ssh -tt %.2f, halvion/ssh -T %.2f\n",
              kRounds, mb, mb / ours, mb / tt, mb / t, tt / ours, t / ours);

  // Echo: one byte at a time against `cat` in raw mode, ours against OpenSSH's client on the
  // same remote command, in turns.
  const std::string id = "session-" + std::to_string(++session);
  std::cout << call(dispatcher, "ssh_connect_transient", connect_args) << "\n";
  submit(dispatcher, "ssh_write",
         R"({"sessionId":")" + id + R"(","data":"stty raw -echo; cat\n"})");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string write_a = R"({"sessionId":")" + id + R"(","data":"a"})";
  std::vector<double> ours_us, tt_us, t_us, bare_us, cpu_us, switches, submit_us;
  std::vector<double> round_ratios;
  for (int round = 0; round < kEchoRounds; ++round) {
    const std::size_t ours_from = ours_us.size(), tt_from = tt_us.size();
    const CpuTime before = process_cpu();
    for (int i = 0; i < kEchoes; ++i) {
      const std::size_t seen = events.outputs();
      const auto sent = Clock::now();
      submit(dispatcher, "ssh_write", write_a);
      submit_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
      if (!events.wait_for_outputs_above(seen, std::chrono::seconds(10))) return 1;
      ours_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    const CpuTime after = process_cpu();
    cpu_us.push_back((after.micros - before.micros) / kEchoes);
    switches.push_back((after.switches - before.switches) / kEchoes);
    if (!echo_through_client(ssh + "'stty raw -echo; cat'", tt_us)) return 1;
    if (!echo_through_client(ssh_no_pty + "cat", t_us)) return 1;
    if (!echo_through_bare_libssh(server.port(), server.user(), key, "stty raw -echo; cat",
                                  bare_us)) {
      return 1;
    }
    round_ratios.push_back(
        median(std::vector<double>(ours_us.begin() + static_cast<std::ptrdiff_t>(ours_from),
                                   ours_us.end())) /
        median(std::vector<double>(tt_us.begin() + static_cast<std::ptrdiff_t>(tt_from),
                                   tt_us.end())));
  }
  std::printf("echo (median of %d x %d keys): halvion %.0f us (p99 %.0f), ssh -tt %.0f us, "
              "ssh -T %.0f us; halvion/ssh -tt %.2f, halvion/ssh -T %.2f; halvion CPU %.0f us "
              "and %.1f context switches per key (all its threads)\n",
              kEchoRounds, kEchoes, median(ours_us), percentile(ours_us, 0.99), median(tt_us),
              median(t_us), median(ours_us) / median(tt_us), median(ours_us) / median(t_us),
              median(cpu_us), median(switches));
  std::printf("echo, bare libssh client: %.0f us; halvion/bare libssh %.2f, bare libssh/ssh -tt "
              "%.2f\n",
              median(bare_us), median(ours_us) / median(bare_us), median(bare_us) / median(tt_us));
  std::printf("echo halvion/ssh -tt per round:");
  for (double ratio : round_ratios) std::printf(" %.2f", ratio);
  std::printf("\n");
  std::printf("submit of an ssh_write on the caller's thread: median %.1f us, p90 %.1f us\n",
              median(submit_us), percentile(submit_us, 0.9));
  call(dispatcher, "ssh_disconnect", R"({"sessionId":")" + id + R"("})");
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace halvion

int main() { return halvion::run(); }
