#include "app/application.h"

namespace halvion {

Application::Application(CommandRows table, std::unique_ptr<AppPathResolver> paths,
                         EventSink& events, UrlOpener* opener,
                         AsyncRuntime::Options runtime_options)
    : paths_(std::move(paths)), runtime_(runtime_options), state_(runtime_.executor()),
      handle_(*paths_, events, state_, runtime_, opener), dispatcher_(std::move(table), handle_) {}

Application::~Application() { runtime_.shutdown(); }

}  // namespace halvion
