/*
 * Builds the parts of the back end so that the handle and the dispatcher refer only to parts
 * already standing, and stops the runtime before those parts are destroyed.
 */
#include "app/application.h"

#include "platform/secret_service_credential_store.h"

namespace halvion {

// Members initialize in their declaration order, so `handle_` can take references to the four
// parts before it.
Application::Application(CommandRows table, std::unique_ptr<AppPathResolver> paths,
                         EventSink& events, UrlOpener* opener,
                         AsyncRuntime::Options runtime_options,
                         std::unique_ptr<CredentialStore> credentials)
    : paths_(std::move(paths)),
      credentials_(credentials ? std::move(credentials)
                               : std::make_unique<SecretServiceCredentialStore>()),
      runtime_(runtime_options), state_(runtime_.executor()),
      handle_(*paths_, events, state_, runtime_, *credentials_, opener),
      dispatcher_(std::move(table), handle_) {}

Application::~Application() { runtime_.shutdown(); }

}  // namespace halvion
