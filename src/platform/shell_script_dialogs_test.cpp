// The page's script boxes in a real web view on the test display: the program's own dialogs,
// titled with its name, and the user's answer reaching the page.
#include "platform/shell_script_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/shell_web_view.h"
#include "platform/testing/spin_main_loop.h"

namespace halvion {
namespace {

using testing::spin_until;

// Searches GTK's toplevels, since the box is created inside the signal handler and the test holds
// no pointer to it. The list holds no references to its widgets, so the result is valid only until
// the box is destroyed. Null means that no box is showing.
GtkMessageDialog* shown_message_box() {
  GList* windows = gtk_window_list_toplevels();
  GtkMessageDialog* found = nullptr;
  for (GList* w = windows; w != nullptr && found == nullptr; w = w->next) {
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      found = GTK_MESSAGE_DIALOG(w->data);
    }
  }
  g_list_free(windows);
  return found;
}

// The entry is packed straight into the content area, so looking at the direct children is enough.
// Gives null for a box without one.
GtkEntry* entry_of(GtkMessageDialog* box) {
  GList* children = gtk_container_get_children(
      GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(box))));
  GtkEntry* entry = nullptr;
  for (GList* c = children; c != nullptr; c = c->next) {
    if (GTK_IS_ENTRY(c->data)) entry = GTK_ENTRY(c->data);
  }
  g_list_free(children);
  return entry;
}

// Filled by on_evaluated. finished is set last and also after a failed evaluation, where json
// stays empty, so the wait ends and the comparison fails.
struct Evaluation {
  bool finished = false;
  std::string json;
};

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  auto* out = static_cast<Evaluation*>(data);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) {
    char* json = jsc_value_to_json(value, 0);
    // undefined has no JSON form and comes back as null here.
    out->json = json != nullptr ? json : "undefined";
    g_free(json);
    g_object_unref(value);
  }
  out->finished = true;
}

TEST(ScriptDialogs, AreTitledWithTheProgramsNameAndAnswerThePage) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs an X display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Built as the window builds its own, so that the engine's blocks of it are the ones the leak
  // checker's rules know.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = new_web_view(webkit_web_context_get_default(), content, false);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  install_script_dialogs(view, "Halvion");
  gtk_widget_show_all(window);
  bool loaded = false;
  // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }), &loaded);
  webkit_web_view_load_html(view, "<!doctype html><title>page</title>", "https://page.test/");
  ASSERT_TRUE(spin_until([&] { return loaded; }));

  struct Case {
    const char* script;
    const char* message;
    const char* typed;  // into the prompt's entry, or none
    int response;
    const char* answer;  // as JSON
  };
  // In the third row the entry starts as core, is overwritten with edge login, and OK returns that
  // text as a JSON string, quotes included. The fourth cancels, so no text is set and the page
  // gets null. alert returns undefined, so its row compares within the script and expects true.
  const Case cases[] = {
      {"confirm('Delete unused credential Lab?')", "Delete unused credential Lab?", nullptr, GTK_RESPONSE_OK, "true"},
      {"confirm('Remove stored secret?')", "Remove stored secret?", nullptr, GTK_RESPONSE_CANCEL, "false"},
      {"prompt('New credential name:', 'core')", "New credential name:", "edge login", GTK_RESPONSE_OK, "\"edge login\""},
      {"prompt('New credential name:', 'core')", "New credential name:", nullptr, GTK_RESPONSE_CANCEL, "null"},
      {"alert('Saved.') === undefined", "Saved.", nullptr, GTK_RESPONSE_OK, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Evaluation evaluation;
    // The script stays suspended while its box is open, so the evaluation is asynchronous and the
    // loop is spun twice: until the box shows, then until the result is in.
    webkit_web_view_evaluate_javascript(view, c.script, -1, nullptr, nullptr, nullptr, on_evaluated, &evaluation);
    GtkMessageDialog* box = nullptr;
    ASSERT_TRUE(spin_until([&] { return (box = shown_message_box()) != nullptr; }));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Halvion");
    gchar* text = nullptr;
    // This hands out a copy of the text, which the test must free.
    g_object_get(box, "text", &text, nullptr);
    EXPECT_STREQ(text, c.message);
    g_free(text);
    if (c.typed != nullptr) {
      GtkEntry* entry = entry_of(box);
      ASSERT_NE(entry, nullptr);
      EXPECT_STREQ(gtk_entry_get_text(entry), "core");
      gtk_entry_set_text(entry, c.typed);
    }
    // Emits the response signal as a button press would, so on_response has run by the time this
    // returns.
    gtk_dialog_response(GTK_DIALOG(box), c.response);
    ASSERT_TRUE(spin_until([&] { return evaluation.finished; }));
    EXPECT_EQ(evaluation.json, c.answer);
    // A box left open would be picked up by the next row's search in place of its own.
    EXPECT_EQ(shown_message_box(), nullptr);
  }
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace halvion
