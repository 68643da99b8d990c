// halvion-shell-host: the real page in the real window with a small command handler of its
// own, for the shell's end-to-end tests and benchmarks before and beside the program's
// dispatcher. Commands:
//   echo_from_backend {message}          answers "echo: " + message
//   emit_events {event, count, bytes, sessionId}
//                                        emits `count` events {sessionId, data, seq} whose
//                                        data is `bytes` long and seq counts from 0, then
//                                        answers the count
//   emit_bytes {hex, count, sessionId}   emits `count` "ssh-output" events {sessionId, data, seq}
//                                        whose data is the bytes `hex` spells, as they are
//                                        (printable ASCII other than the quote and the backslash,
//                                        or bytes past ASCII, UTF-8 or not), then answers the count
//   fail_with {text}                     fails with exactly `text`
//   drop_reply                           never answers (the shell must still settle the promise)
//   bench_echo {message}                 answers the message, noting when the command arrived
//   bench_emit {message}                 notes its arrival as bench_echo does, emits one
//                                        "ssh-output" event {sessionId: "bench", data: message}
//                                        and answers null: a page that calls it again from its
//                                        listener times one crossing each way, in and out
//   bench_intervals                      answers the times between consecutive bench_echo or
//                                        bench_emit arrivals in microseconds, and forgets them;
//                                        in a loop of sequential calls each is one full round
//                                        trip as the page sees it, timed with the system's fine
//                                        clock (the page's own clock ticks in whole milliseconds)
// Anything else fails with "Command {name} not found".
//
//   halvion-shell-host [--automation]
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

#include "platform/app_context.h"
#include "platform/page_garbage_collection.h"
#include "platform/web_process_memory.h"
#include "platform/shell_window.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"

namespace {

using halvion::CommandReply;
using halvion::JsonObject;

std::string text_arg(const JsonObject& args, std::string_view key, std::string fallback) {
  const auto* value = args.find(key);
  return value && value->is_string() ? value->as_string() : fallback;
}

std::size_t count_arg(const JsonObject& args, std::string_view key, std::size_t fallback) {
  const auto* value = args.find(key);
  return value && value->is_number() && value->number_kind() == halvion::JsonNumberKind::unsigned_integer
             ? static_cast<std::size_t>(value->as_unsigned())
             : fallback;
}

std::string json_text(std::string_view text) {
  std::string out;
  halvion::append_json_string(out, text);
  return out;
}

class HostCommands final : public halvion::CommandHandler {
 public:
  explicit HostCommands(halvion::EventSink& events) : events_(events) {}

  void handle_command(std::string_view command, std::string args_json,
                      CommandReply reply) override {
    auto parsed = halvion::parse_json_value(args_json);
    if (!parsed.ok() || !parsed->is_object()) {
      reply.fail("arguments are not a JSON object");
      return;
    }
    const JsonObject& args = parsed->as_object();
    if (command == "echo_from_backend") {
      reply.succeed(json_text("echo: " + text_arg(args, "message", "")));
    } else if (command == "emit_events") {
      const std::size_t count = count_arg(args, "count", 1);
      const std::string head = "{\"sessionId\":" +
                               json_text(text_arg(args, "sessionId", "session-1")) +
                               ",\"data\":" +
                               json_text(std::string(count_arg(args, "bytes", 16), 'x'));
      const std::string event = text_arg(args, "event", "ssh-output");
      for (std::size_t i = 0; i < count; ++i) {
        events_.emit(event, head + ",\"seq\":" + std::to_string(i) + "}");
      }
      reply.succeed(std::to_string(count));
    } else if (command == "emit_bytes") {
      const std::string hex = text_arg(args, "hex", "");
      std::string data;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned byte = 0;
        if (std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16).ptr != hex.data() + i + 2) {
          reply.fail("hex is not hexadecimal");
          return;
        }
        data += static_cast<char>(byte);
      }
      const std::size_t count = count_arg(args, "count", 1);
      const std::string head = "{\"sessionId\":" +
                               json_text(text_arg(args, "sessionId", "session-1")) +
                               ",\"data\":\"" + data + "\",\"seq\":";
      for (std::size_t i = 0; i < count; ++i) {
        events_.emit("ssh-output", head + std::to_string(i) + "}");
      }
      reply.succeed(std::to_string(count));
    } else if (command == "bench_echo") {
      note_arrival();
      reply.succeed(json_text(text_arg(args, "message", "")));
    } else if (command == "bench_emit") {
      note_arrival();
      events_.emit("ssh-output", "{\"sessionId\":\"bench\",\"data\":" +
                                     json_text(text_arg(args, "message", "")) + "}");
      reply.succeed("null");
    } else if (command == "bench_intervals") {
      std::lock_guard lock(mutex_);
      std::string list = "[";
      for (std::size_t i = 1; i < arrivals_.size(); ++i) {
        if (i > 1) list += ',';
        list += std::to_string(
            std::chrono::duration<double, std::micro>(arrivals_[i] - arrivals_[i - 1]).count());
      }
      list += ']';
      arrivals_.clear();
      reply.succeed(list);
    } else if (command == "fail_with") {
      reply.fail(text_arg(args, "text", ""));
    } else if (command == "drop_reply") {
      // The reply goes out of scope unanswered.
    } else {
      reply.fail("Command " + std::string(command) + " not found");
    }
  }

 private:
  void note_arrival() {
    std::lock_guard lock(mutex_);
    arrivals_.push_back(std::chrono::steady_clock::now());
  }

  halvion::EventSink& events_;
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

}  // namespace

int main(int argc, char** argv) {
  // The page runs here as it runs in the program.
  halvion::collect_page_heap_whole();
  halvion::limit_freed_memory_kept_in_web_processes();
  halvion::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.allow_automation = true;
  }
  halvion::GioUrlOpener opener;
  halvion::Shell shell(options, opener);
  HostCommands commands(shell.events());
  if (auto status = shell.run(halvion::generate_app_context(), commands); !status.ok()) {
    std::fprintf(stderr, "halvion-shell-host: %s\n", status.error().c_str());
    return 1;
  }
  return 0;
}
