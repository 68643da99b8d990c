#include "program/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/application.h"
#include "program/program_commands.h"
#include "base/secret_string.h"
#include "platform/app_context.h"
#include "platform/app_paths.h"
#include "platform/shell_window.h"
#include "worksessions/recording_recovery.h"

namespace halvion {
namespace {

constexpr int kFatalExitStatus = 101;
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// The shell hands each command over on its command thread; the dispatcher answers it through
// its responder, from whichever thread the command ends on.
class DispatcherCommands final : public CommandHandler {
 public:
  explicit DispatcherCommands(CommandDispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void handle_command(std::string_view command, std::string args_json,
                      CommandReply reply) override {
    auto pending = std::make_shared<CommandReply>(std::move(reply));
    dispatcher_.submit(std::string(command), args_json, Responder([pending](CommandAnswer answer) {
                         if (answer.ok()) {
                           pending->succeed(std::move(answer).value());
                         } else {
                           pending->fail(std::move(answer).error());
                         }
                       }));
    // Read into the command's arguments by now; the text may hold a password.
    wipe_text(args_json);
  }

 private:
  CommandDispatcher& dispatcher_;
};

struct ContextJob {
  std::optional<ApplicationContext> context;
  std::string failure;
};

void* build_context(void* data) {
  pthread_setname_np(pthread_self(), "gen-app-context");
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = generate_app_context();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

// The generated context is built on a thread of its own with an 8 MiB stack, and the start-up
// waits for it. None after a fatal failure, which is written out here.
std::optional<ApplicationContext> generate_context_on_own_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "halvion: unable to create thread with 8MiB stack: %s\n",
                 std::strerror(created));
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "halvion: the generated context failed during its creation: %s\n",
                 job.failure.c_str());
    return std::nullopt;
  }
  return std::move(job.context);
}

// The web view keeps the page's local storage beside the program's other data, private to
// the user like the rest of that folder. Without a data folder it keeps nothing on disk.
std::optional<std::filesystem::path> web_data_dir(const AppPathResolver& paths) {
  auto base = paths.app_data_dir();
  if (!base.ok()) {
    std::fprintf(stderr, "halvion: the page's storage is not kept: %s\n", base.error().c_str());
    return std::nullopt;
  }
  const auto dir = *base / "webview";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error) {
    std::filesystem::permissions(*base, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) {
    std::fprintf(stderr, "halvion: the page's storage is not kept: %s\n", error.message().c_str());
    return std::nullopt;
  }
  return dir;
}

}  // namespace

bool parse_run_options(int argc, char** argv, RunOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") {
      options.allow_automation = true;
    } else {
      error = "unknown option " + std::string(arg) + " (the only option is --automation)";
      return false;
    }
  }
  return true;
}

int run(const RunOptions& options) {
  // The shell first, so that the back end has the page's event sink from its start.
  GioUrlOpener opener;
  auto paths = std::make_unique<XdgAppPathResolver>();
  // Before the page loads the recordings: those a program that died left active read as
  // ended. The data stays usable when this fails; the page then reads them as interrupted.
  if (Result<std::uint64_t> ended = end_recordings_left_active(*paths); !ended.ok()) {
    std::fprintf(stderr, "halvion: recordings left active were not ended: %s\n",
                 ended.error().c_str());
  }
  ShellOptions shell_options;
  shell_options.allow_automation = options.allow_automation;
  shell_options.web_data_dir = web_data_dir(*paths);
  Shell shell(shell_options, opener);

  // AppState (registered once, inside the application), the dispatcher, and the opener the
  // back end uses for the cloud approval page.
  Application application(program_command_table(), std::move(paths), shell.events(), &opener);
  DispatcherCommands commands(application.dispatcher());

  std::optional<ApplicationContext> context = generate_context_on_own_thread();
  if (!context) return kFatalExitStatus;

  if (Status status = shell.run(*context, commands); !status.ok()) {
    std::fprintf(stderr, "halvion: error while running the Halvion application: %s\n",
                 status.error().c_str());
    return kFatalExitStatus;
  }
  return 0;
}

}  // namespace halvion
