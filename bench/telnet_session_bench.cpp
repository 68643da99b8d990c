// Telnet sessions against a loopback device, each measured against a bare socket loop in the
// same run:
// - output throughput: the device sends 32 MiB of text and closes; the session turns it into
//   ssh-output events (filter, UTF-8 check, JSON) until "Telnet disconnected"; the bare loop
//   reads the same stream in 4096-byte reads and does nothing with it;
// - echo latency: 1,000 one-byte ssh_write commands through the dispatcher, each timed until
//   the device's echo comes back as an ssh-output event; the bare loop writes one byte and
//   reads it back. Median and p99 are reported as counters (microseconds), with the process's
//   CPU time and context switches per echoed key (every thread: the loopback device's too).
//
// Each repetition builds its own device and session, so the runs can be interleaved: run with
// --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_main.h"
#include "app/application.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/session_commands.h"
#include "terminal/telnet_connect.h"

namespace halvion {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kOutputBytes = 32u << 20;
constexpr int kEchoes = 1000;

// A loopback device: each accepted connection is served by `serve` on its own thread.
class LoopbackDevice {
 public:
  enum class Mode { bulk, echo };
  explicit LoopbackDevice(Mode mode) : mode_(mode) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listen_fd_, 8);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::thread([this, fd] { serve(fd); }).detach();
      }
    });
  }
  ~LoopbackDevice() {
    shutdown(listen_fd_, SHUT_RDWR);
    acceptor_.join();
    close(listen_fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void serve(int fd) {
    if (mode_ == Mode::bulk) {
      static const std::string text = [] {
        std::string line = "interface GigabitEthernet0/0/1  up  up  10.0.0.1/30 \xC3\xA9\r\n";
        std::string all;
        while (all.size() < kOutputBytes) all += line;
        all.resize(kOutputBytes);
        return all;
      }();
      std::size_t sent = 0;
      while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    } else {
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      char buffer[4096];
      for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || send(fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
      }
    }
    close(fd);
  }

  Mode mode_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
};

int connect_loopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// Counts output events and wakes a waiter on each event.
class CountingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    if (event == "ssh-output") {
      ++outputs_;
    } else if (payload_json.find("Telnet disconnected") != std::string::npos) {
      ended_ = true;
    }
    // Only a waiting benchmark is woken: waking the measuring thread on every one of thousands
    // of events would measure the wake-ups.
    if (waiting_) changed_.notify_all();
  }
  std::uint64_t outputs() {
    std::lock_guard lock(mutex_);
    return outputs_;
  }
  void wait_outputs_past(std::uint64_t count) {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.wait(lock, [&] { return outputs_ > count || ended_; });
    waiting_ = false;
  }
  void wait_ended() {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.wait(lock, [&] { return ended_; });
    waiting_ = false;
    ended_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t outputs_ = 0;
  bool ended_ = false;
  bool waiting_ = false;
};

CommandRows telnet_rows() {
  CommandRows rows = terminal_session_command_rows();
  for (CommandRow& row : telnet_command_rows()) rows.push_back(std::move(row));
  return rows;
}

// The program's Telnet commands over a fresh data folder with one device on `port`.
struct TelnetApp {
  explicit TelnetApp(std::uint16_t port) {
    auto dir = std::make_unique<testing::TempAppDir>();
    auto opened = open_inventory_database(*dir);
    testing::run(*opened,
                 "INSERT INTO devices (id, hostname, management_ip, connection_protocol, "
                 "connection_port, vendor, model, role, location, os, uptime, status, "
                 "device_group) VALUES ('bench', 'bench', '127.0.0.1', 'telnet', " +
                     std::to_string(port) + ", 'V', 'M', 'R', 'L', 'O', '-', 'online', 'Lab')");
    app = std::make_unique<Application>(telnet_rows(), std::move(dir), events);
  }
  // Submits a command and waits for its answer.
  std::string call(const std::string& name, const std::string& args) {
    std::promise<std::string> done;
    auto answer = done.get_future();
    app->dispatcher().submit(name, args, Responder([&done](CommandAnswer a) {
      done.set_value(a.ok() ? *a : "err: " + a.error());
    }));
    return answer.get();
  }
  std::string connect() { return call("telnet_connect_device", R"({"deviceId":"bench"})"); }

  CountingEvents events;
  std::unique_ptr<Application> app;
};

void BM_OutputBareSocketRead(benchmark::State& state) {
  LoopbackDevice device(LoopbackDevice::Mode::bulk);
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    const int fd = connect_loopback(device.port());
    while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
    }
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOutputBytes));
}

void BM_OutputTelnetSessionEvents(benchmark::State& state) {
  LoopbackDevice device(LoopbackDevice::Mode::bulk);
  TelnetApp telnet(device.port());
  for (auto _ : state) {
    const std::string answer = telnet.connect();
    if (answer.rfind("err", 0) == 0) {
      state.SkipWithError(answer.c_str());
      return;
    }
    telnet.events.wait_ended();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kOutputBytes));
}

struct ProcessUsage {
  double cpu_us = 0;
  double switches = 0;
};
ProcessUsage process_usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
  return {micros(usage.ru_utime) + micros(usage.ru_stime),
          static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

void report_latencies(benchmark::State& state, std::vector<double>& micros,
                      const ProcessUsage& before) {
  const ProcessUsage after = process_usage();
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["cpu_us_per_key"] = (after.cpu_us - before.cpu_us) / kEchoes;
  state.counters["switches_per_key"] = (after.switches - before.switches) / kEchoes;
}

void BM_EchoBareSocket(benchmark::State& state) {
  LoopbackDevice device(LoopbackDevice::Mode::echo);
  const int fd = connect_loopback(device.port());
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::vector<double> micros;
  ProcessUsage before;
  for (auto _ : state) {
    micros.clear();
    before = process_usage();
    for (int i = 0; i < kEchoes; ++i) {
      const auto start = Clock::now();
      char byte = 'x';
      send(fd, &byte, 1, MSG_NOSIGNAL);
      recv(fd, &byte, 1, 0);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  close(fd);
  report_latencies(state, micros, before);
}

void BM_EchoTelnetSession(benchmark::State& state) {
  LoopbackDevice device(LoopbackDevice::Mode::echo);
  TelnetApp telnet(device.port());
  const std::string answer = telnet.connect();
  if (answer.rfind("err", 0) == 0) {
    state.SkipWithError(answer.c_str());
    return;
  }
  const std::string id = answer.substr(answer.find("session-"), std::string("session-1").size());
  const std::string write = R"({"sessionId":")" + id + R"(","data":"x"})";
  std::vector<double> micros;
  ProcessUsage usage;
  for (auto _ : state) {
    micros.clear();
    usage = process_usage();
    for (int i = 0; i < kEchoes; ++i) {
      const std::uint64_t before = telnet.events.outputs();
      const auto start = Clock::now();
      telnet.app->dispatcher().submit("ssh_write", write, Responder([](CommandAnswer) {}));
      telnet.events.wait_outputs_past(before);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  report_latencies(state, micros, usage);
}

BENCHMARK(BM_OutputBareSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_OutputTelnetSessionEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_EchoBareSocket)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_EchoTelnetSession)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) { return halvion::bench::run_benchmarks(argc, argv); }
