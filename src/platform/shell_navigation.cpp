/*
 * Sorts a navigation request by tests whose order matters: the page's own address first, then its
 * blobs, then links meant for a browser, with refusal for whatever is left.
 */
#include "platform/shell_navigation.h"

#include "platform/shell_assets.h"
#include "platform/url_opener.h"

namespace halvion {
namespace {

bool is_inside_page(std::string_view uri) {
  return uri.starts_with(kPageOrigin) &&
         (uri.size() == kPageOrigin.size() || uri[kPageOrigin.size()] == '/');
}

bool is_page_blob(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  return uri.starts_with(kBlob) && is_inside_page(uri.substr(kBlob.size()));
}

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request) {
  if (!request.new_window && is_inside_page(request.uri)) return NavigationVerdict::kFollow;
  // new_window is not asked here, so a page blob is downloaded even when it targets a new window.
  if (is_page_blob(request.uri)) return NavigationVerdict::kDownload;
  const bool meant_for_browser = request.new_window || request.ctrl || request.shift;
  if (request.user_gesture && request.mouse_button == 1 && !request.meta && !request.alt &&
      meant_for_browser && is_openable_in_browser(request.uri)) {
    return NavigationVerdict::kOpenInBrowser;
  }
  return NavigationVerdict::kRefuse;
}

}  // namespace halvion
