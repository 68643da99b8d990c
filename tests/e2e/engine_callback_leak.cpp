// A web view whose page posts one script message and whose handler then calls a script
// function in the page, as the shell's command bridge and event pump do. With `plant` it
// leaks a block of its own in each of the two callbacks the engine dispatches (the message
// handler and the call's reply), for the tests of the leak checker's rules: those must hide
// what the engine itself keeps until exit and still report these two.
//
//   halvion-test-engine-callback-leak clean|plant
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "platform/shell_web_view.h"

namespace {

bool plant = false;

// Sizes no other block of the program has, so that the report names exactly these.
constexpr gsize kMessageLeakBytes = 1111;
constexpr std::size_t kReplyLeakBytes = 2222;

__attribute__((noinline)) void leak_in_script_message_handler() {
  // As a GVariant or string made by the library for us and never freed. The write keeps the
  // call from being a tail call, whose frame the report would not show.
  gchar* block = g_strnfill(kMessageLeakBytes - 1, 'm');
  block[0] = 'M';
}

__attribute__((noinline)) void leak_in_script_reply() {
  char* block = new char[kReplyLeakBytes];
  std::memset(block, 'r', kReplyLeakBytes);
  // Forgotten: nothing keeps the pointer.
  block = nullptr;
}

void on_reply(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    std::fprintf(stderr, "script call failed: %s\n", error->message);
    g_error_free(error);
  }
  if (plant) leak_in_script_reply();
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer view) {
  if (plant) leak_in_script_message_handler();
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "1 + 1", -1, nullptr, nullptr,
                                      nullptr, on_reply, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "clean") != 0 && std::strcmp(argv[1], "plant") != 0)) {
    std::fprintf(stderr, "usage: halvion-test-engine-callback-leak clean|plant\n");
    return 2;
  }
  plant = std::strcmp(argv[1], "plant") == 0;
  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "probe");
  // Built as the window builds its own, so that the engine blocks it keeps are the same.
  GtkWidget* view =
      GTK_WIDGET(halvion::new_web_view(webkit_web_context_get_default(), content, false));
  g_signal_connect(content, "script-message-received::probe", G_CALLBACK(on_message), view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<script>window.webkit.messageHandlers.probe.postMessage('hello')"
                            "</script>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(content);
  return 0;
}
