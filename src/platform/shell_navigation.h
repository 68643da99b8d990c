// What the window does when the page, the user or a dropped file asks the view to go
// somewhere. The view only ever shows the page: anything outside the page's origin is refused,
// and a link the user meant for a browser goes to the default browser instead.
#pragma once

#include <string_view>

namespace halvion {

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;    // target="_blank", window.open
  bool user_gesture = false;  // a click or key press, not a script on its own
  unsigned mouse_button = 0;  // 1 = primary, 0 = none
  bool ctrl = false;
  bool shift = false;
  bool meta = false;
  bool alt = false;
};

enum class NavigationVerdict {
  kFollow,         // stays inside the page's origin
  kRefuse,         // not followed, nothing else happens
  kOpenInBrowser,  // not followed; the URI goes to the default browser
  kDownload,       // saved as a file (the page's own blob: data, e.g. an exported CSV)
};

// Link routing: a primary-button click without Meta or Alt on a link that targets a new window
// or is made with Ctrl or Shift held, whose address is http, https, mailto or tel, opens in the
// default browser. A new window is never made, also not for the page's own files. Data the
// page made itself (a blob: address of the page's origin) is saved as a download, never shown
// in place of the page.
NavigationVerdict decide_navigation(const NavigationRequest& request);

}  // namespace halvion
