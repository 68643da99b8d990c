/*
 * Answers the page's alert, confirm and prompt with GTK dialogs that do not block the main loop.
 * The script-dialog handler builds the box, stores a reference to the script dialog in an OpenBox
 * and returns at once. When the user responds, on_response passes the choice to WebKit, closes the
 * script dialog so that the page's script goes on, and frees what the box held.
 */
#include "platform/shell_script_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace halvion {
namespace {

struct DialogTitle {
  std::string text;
};

// One box on screen: the script dialog it answers (a reference kept until the answer) and the
// prompt's entry, if any.
struct OpenBox {
  WebKitScriptDialog* dialog;
  GtkWidget* entry;
};

void on_response(GtkDialog* box, int response, gpointer data) {
  // Takes back ownership of the OpenBox made in on_script_dialog. A box must respond only once,
  // which destroying it below ensures.
  std::unique_ptr<OpenBox> open(static_cast<OpenBox*>(data));
  // Cancel, Escape and the title bar's close button give other response codes, so they count as
  // not accepted.
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(open->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(open->dialog, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // A prompt left without OK answers null: no text set.
      if (accepted) {
        webkit_script_dialog_prompt_set_text(open->dialog,
                                             gtk_entry_get_text(GTK_ENTRY(open->entry)));
      }
      break;
    default:
      break;
  }
  // The answer must be set before this call, which ends the page's wait; our reference is dropped
  // only afterwards.
  webkit_script_dialog_close(open->dialog);
  webkit_script_dialog_unref(open->dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  const auto* title = static_cast<const DialogTitle*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (webkit_web_view_is_controlled_by_automation(view) ||
      type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    // FALSE leaves the dialog to WebKit's own handler.
    return FALSE;
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  // The page's message is passed as an argument to "%s", since a percent sign in it would
  // otherwise be read as a format.
  GtkWidget* box = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL,
      "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), title->text.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
    // Enter in the entry triggers the default response, set to OK above.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), entry, FALSE, FALSE, 6);
  }
  // Answered when the user does: the page waits meanwhile, the window's loop goes on.
  auto* open = new OpenBox{webkit_script_dialog_ref(dialog), entry};
  g_signal_connect(box, "response", G_CALLBACK(on_response), open);
  gtk_widget_show_all(box);
  return TRUE;
}

// GLib calls this when the signal handler goes away, so the title outlives each call that reads
// it.
void free_title(gpointer data, GClosure*) { delete static_cast<DialogTitle*>(data); }

}  // namespace

void install_script_dialogs(WebKitWebView* view, std::string title) {
  g_signal_connect_data(view, "script-dialog", G_CALLBACK(on_script_dialog),
                        new DialogTitle{std::move(title)}, free_title, static_cast<GConnectFlags>(0));
}

}  // namespace halvion
