// The page's alert, confirm and prompt boxes as dialogs of the program's own window, titled
// with the program's name: WebKit's own boxes carry "JavaScript - " and the page's address.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace halvion {

// Shows the script boxes of `view` titled `title` (copied). A view controlled by automation
// keeps WebKit's own boxes: WebDriver can answer only those. The leave-page question stays
// WebKit's too; the page never asks it.
void install_script_dialogs(WebKitWebView* view, std::string title);

}  // namespace halvion
