/* Prints the text on the desktop clipboard (the CLIPBOARD selection) of the X display, so the
   end-to-end tests can check what the page copied; the web view does not let its own scripts
   read the clipboard. Exits 1 when the clipboard holds no text. */
#include <gtk/gtk.h>
#include <stdio.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (text == NULL) return 1;
  fputs(text, stdout);
  g_free(text);
  return 0;
}
