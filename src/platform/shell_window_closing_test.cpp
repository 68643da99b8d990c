// Closing the window in a real web view on the test display: the window waits for the page to
// end what it records, and closes all the same when the page never answers or has nothing to
// say.
#include "platform/shell_window_closing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/shell_web_view.h"
#include "platform/testing/spin_main_loop.h"

namespace halvion {
namespace {

using testing::spin_until;

void spin_for(int milliseconds) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  spin_until([&] { return g_get_monotonic_time() >= end; });
}

struct OpenPage {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool destroyed = false;
};

// A window with a page holding `script`; false when it did not load.
bool open_page(OpenPage& page, const std::string& script) {
  page.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  page.view = new_web_view(webkit_web_context_get_default(), content, false);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(page.window), GTK_WIDGET(page.view));
  g_signal_connect(page.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     *static_cast<bool*>(data) = true;
                   }), &page.destroyed);
  gtk_widget_show_all(page.window);
  bool loaded = false;
  g_signal_connect(page.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }), &loaded);
  const std::string html = "<!doctype html><title>page</title><script>" + script + "</script>";
  webkit_web_view_load_html(page.view, html.c_str(), "https://page.test/");
  return spin_until([&] { return loaded; });
}

TEST(WindowClosing, WaitsForThePageToEndWhatItRecords) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs an X display";
  OpenPage page;
  // The page is done when the test says so.
  ASSERT_TRUE(open_page(page, "window.halvionWindowClosing = () => new Promise((done) => { "
                              "window.release = done; });"));
  WindowClosing closing(page.window, page.view, 60);
  gtk_window_close(GTK_WINDOW(page.window));  // as the close button does, from the main loop
  EXPECT_TRUE(spin_until([&] { return !gtk_widget_get_visible(page.window); }));  // hidden at once
  spin_for(500);
  EXPECT_FALSE(page.destroyed);
  webkit_web_view_evaluate_javascript(page.view, "window.release()", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  EXPECT_TRUE(spin_until([&] { return page.destroyed; }));
}

TEST(WindowClosing, ClosesWhenThePageHasNothingToDoOrNeverAnswers) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs an X display";
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"no closing function", ""},
      {"a function that fails", "window.halvionWindowClosing = async () => { throw new Error('x'); };"},
      {"a function that never settles", "window.halvionWindowClosing = () => new Promise(() => {});"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenPage page;
    ASSERT_TRUE(open_page(page, c.script));
    WindowClosing closing(page.window, page.view, 1);
    gtk_window_close(GTK_WINDOW(page.window));
    EXPECT_TRUE(spin_until([&] { return page.destroyed; }));
  }
}

}  // namespace
}  // namespace halvion
