// Opens addresses in the user's default applications (the browser, the mail program). Used for
// links the page routes out of the window and by the back end for the cloud approval page.
// A library of its own (GIO only), so that back-end code can open an address without linking
// the web view.
#pragma once

#include <string_view>

#include "base/result.h"

namespace halvion {

// http:, https:, mailto: and tel: addresses (scheme compared without letter case). Nothing
// else is ever handed to the desktop's launcher.
bool is_openable_in_browser(std::string_view uri);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Refuses anything but http, https, mailto and tel. Returns once the launch is under way;
  // a launcher that fails later writes its error to the standard error stream.
  virtual Status open(std::string_view uri) = 0;
  // As `open`, but blocks until the desktop has started the address's handler or failed to, and
  // answers that failure: for a caller that tells the user whether the address was opened. Never
  // on the UI thread.
  virtual Status open_and_wait(std::string_view uri) { return open(uri); }
};

// The desktop's default handler for the address's scheme, through GIO.
class GioUrlOpener final : public UrlOpener {
 public:
  Status open(std::string_view uri) override;
  Status open_and_wait(std::string_view uri) override;
};

}  // namespace halvion
