// The page's `invoke` arrives here: a script message with a reply on the handler "ipc",
// `{cmd, args}` with args as JSON text. The command goes to the handler on the command thread;
// its answer comes back to the window's thread and becomes the page promise's value or error.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/shell_commands.h"

namespace halvion {

class CommandBridge {
 public:
  explicit CommandBridge(CommandHandler& handler) : handler_(handler) {}

  // Registers the message handler on `manager`; the bridge must outlive it.
  void install(WebKitUserContentManager* manager);

  // The handler name the page posts to (window.webkit.messageHandlers.ipc).
  static constexpr const char* kHandlerName = "ipc";

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);

  CommandHandler& handler_;
  CommandWorker worker_;
};

}  // namespace halvion
