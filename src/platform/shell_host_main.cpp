// halvion-shell-host: the real page in the real window with a small command handler of its
// own, for the shell's end-to-end tests and benchmarks before and beside the program's
// dispatcher. Commands:
//   echo_from_backend {message}          answers "echo: " + message
//   emit_events {event, count, bytes, sessionId}
//                                        emits `count` events whose data is `bytes` long
//                                        ("ssh-output" shape), then answers the count
//   fail_with {text}                     fails with exactly `text`
//   drop_reply                           never answers (the shell must still settle the promise)
// Anything else fails with "Command {name} not found".
//
//   halvion-shell-host [--automation]
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/app_context.h"
#include "platform/shell_window.h"

namespace {

using halvion::CommandReply;
using nlohmann::json;

class HostCommands final : public halvion::CommandHandler {
 public:
  explicit HostCommands(halvion::EventSink& events) : events_(events) {}

  void handle_command(std::string_view command, std::string args_json,
                      CommandReply reply) override {
    const json args = json::parse(args_json, nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
      reply.fail("arguments are not a JSON object");
      return;
    }
    if (command == "echo_from_backend") {
      reply.succeed(json("echo: " + args.value("message", std::string())).dump());
    } else if (command == "emit_events") {
      const auto count = args.value("count", 1);
      const std::string data(args.value("bytes", 16), 'x');
      const std::string event = args.value("event", std::string("ssh-output"));
      const json payload = {{"sessionId", args.value("sessionId", std::string("session-1"))},
                            {"data", data}};
      const std::string text = payload.dump();
      for (int i = 0; i < count; ++i) events_.emit(event, text);
      reply.succeed(std::to_string(count));
    } else if (command == "fail_with") {
      reply.fail(args.value("text", std::string()));
    } else if (command == "drop_reply") {
      // The reply goes out of scope unanswered.
    } else {
      reply.fail("Command " + std::string(command) + " not found");
    }
  }

 private:
  halvion::EventSink& events_;
};

}  // namespace

int main(int argc, char** argv) {
  halvion::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.allow_automation = true;
  }
  halvion::GioUrlOpener opener;
  halvion::Shell shell(halvion::generate_app_context(), options, opener);
  HostCommands commands(shell.events());
  if (auto status = shell.run(commands); !status.ok()) {
    std::fprintf(stderr, "halvion-shell-host: %s\n", status.error().c_str());
    return 1;
  }
  return 0;
}
