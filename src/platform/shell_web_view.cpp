#include "platform/shell_web_view.h"

namespace halvion {

WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                            bool controlled_by_automation) {
  // The context, the content manager and the automation flag can only be given while the
  // view is built.
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", content,
                                      "is-controlled-by-automation",
                                      controlled_by_automation ? TRUE : FALSE, nullptr));
}

}  // namespace halvion
