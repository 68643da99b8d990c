// The window's web view, built in one place. Nothing of ours runs while the engine builds it
// (every handler is connected afterwards), so the blocks the engine makes here and keeps
// until exit are the engine's alone: the leak checker's rules of the window tests name this
// function to hide them, and everything it allocates besides them is the view itself.
#pragma once

#include <webkit2/webkit2.h>

namespace halvion {

// A new view (a floating reference, as from webkit_web_view_new) of `context` whose page
// scripts reach `content`'s message handlers; `controlled_by_automation` lets WebDriver drive
// it.
WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                            bool controlled_by_automation);

}  // namespace halvion
