#include "platform/shell_ipc.h"

#include <string.h>  // explicit_bzero

#include <optional>
#include <string>

#include "platform/glib_handles.h"
#include "platform/shell_startup_trace.h"

namespace halvion {
namespace {

// The page's reply object and the script context its answer must be made in. Touched only on
// the window's thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

struct Answer {
  PendingReply* target;
  bool ok;
  std::string text;
};

void release(PendingReply* target) {
  webkit_script_message_reply_unref(target->reply);
  g_object_unref(target->context);
  delete target;
}

void return_answer(const PendingReply& target, bool ok, const std::string& text) {
  if (ok) {
    // A value made in another script context corrupts memory: use the message's own.
    UniqueGObject<JSCValue> value(jsc_value_new_string(target.context, text.c_str()));
    webkit_script_message_reply_return_value(target.reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(target.reply, text.c_str());
  }
}

gboolean deliver_on_window_thread(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  return_answer(*answer->target, answer->ok, answer->text);
  return G_SOURCE_REMOVE;
}

void free_answer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  release(answer->target);
  delete answer;
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  UniqueGObject<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  UniqueGChars text(jsc_value_to_string(value.get()));
  std::string copy(text.get());
  // The arguments can hold a password: the copy freed here is zeroed first.
  explicit_bzero(text.get(), copy.size());
  return copy;
}

}  // namespace

void CommandBridge::install(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                          nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&CommandBridge::on_message), this);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  startup_trace_command_arrived();
  std::optional<std::string> command;
  std::optional<std::string> args;
  if (jsc_value_is_object(message)) {
    command = string_property(message, "cmd");
    args = string_property(message, "args");
  }
  if (!command || !args) {
    webkit_script_message_reply_return_error_message(reply, "Invalid command message.");
    return TRUE;
  }

  auto* target = new PendingReply{webkit_script_message_reply_ref(reply),
                                  JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  // CommandReply calls its sink exactly once, also when dropped, so the target is always
  // handed back to the window's thread and released there.
  CommandReply command_reply([target](bool ok, std::string text) {
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_on_window_thread,
                    new Answer{target, ok, std::move(text)}, free_answer);
  });

  auto* bridge = static_cast<CommandBridge*>(self);
  bridge->worker_.post([&handler = bridge->handler_, name = std::move(*command),
                        arguments = std::move(*args),
                        answer = std::make_shared<CommandReply>(std::move(command_reply))]() mutable {
    handler.handle_command(name, std::move(arguments), std::move(*answer));
  });
  return TRUE;
}

}  // namespace halvion
