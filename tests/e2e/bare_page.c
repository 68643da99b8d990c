/* The yardstick of the window benchmarks: a bare GTK window with a WebKit view, drawing as the
 * program's does (no hardware acceleration), 1280 x 800.
 *
 *   halvion-bench-bare-page startup   a page that sends one message at DOMContentLoaded; writes
 *                                     the start-up stamps to standard error as the program does
 *                                     under HALVION_STARTUP_TRACE, then quits
 *   halvion-bench-bare-page echo      a page whose keydown handler changes its text
 *   halvion-bench-bare-page idle      an empty page
 *   halvion-bench-bare-page file URI  the page at URI (a file: URI; it may read files beside it),
 *                                     which posts one message when it is done: the message is
 *                                     written to standard output and the window quits
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void stamp(const char* phase) {
  fprintf(stderr, "startup %s %.3f\n", phase, g_get_real_time() / 1000.0);
}

static void on_timing(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (value) {
    char* text = jsc_value_to_string(value);
    fprintf(stderr, "startup page %s\n", text);
    g_free(text);
    g_object_unref(value);
  }
  gtk_main_quit();
}

/* The same question the program's trace asks the page. */
static const char kTimingScript[] =
    "JSON.stringify(performance.timing)";

static void on_result(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                      gpointer data) {
  (void)manager;
  (void)data;
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  printf("%s\n", text);
  fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                       gpointer view) {
  (void)manager;
  (void)message;
  stamp("first_command");
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kTimingScript, -1, NULL, NULL, NULL,
                                      on_timing, NULL);
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  const char* page = NULL;
  const char* uri = NULL;
  if (strcmp(mode, "file") == 0 && argc > 2) {
    uri = argv[2];
  } else if (strcmp(mode, "startup") == 0) {
    page = "<!doctype html><html><body><script>document.addEventListener('DOMContentLoaded',"
           " () => webkit.messageHandlers.ipc.postMessage('first'));</script></body></html>";
  } else if (strcmp(mode, "echo") == 0) {
    page = "<!doctype html><html><body style='background:#000;color:#ddd;font:12px monospace'>"
           "<div id='text'>ready</div><script>let keys = 0; addEventListener('keydown', (e) => {"
           " document.getElementById('text').textContent = e.key + ' ' + (keys += 1); });"
           "</script></body></html>";
  } else if (strcmp(mode, "idle") == 0) {
    page = "<!doctype html><html><body></body></html>";
  } else {
    fprintf(stderr, "usage: halvion-bench-bare-page startup|echo|idle|file URI\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  stamp("gtk_init");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  if (uri) {
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_result), NULL);
  } else {
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), view);
  }
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (uri) webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare page");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  stamp("load_uri");
  if (uri) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  }
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_main();
  return 0;
}
