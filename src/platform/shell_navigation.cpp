#include "platform/shell_navigation.h"

#include <array>
#include <cctype>

#include "platform/shell_assets.h"

namespace halvion {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool is_inside_page(std::string_view uri) {
  return uri.starts_with(kPageOrigin) &&
         (uri.size() == kPageOrigin.size() || uri[kPageOrigin.size()] == '/');
}

}  // namespace

bool is_openable_in_browser(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http:", "https:", "mailto:", "tel:"};
  for (std::string_view scheme : kSchemes) {
    // A bare scheme with nothing after it opens nothing useful.
    if (starts_with_ignoring_case(uri, scheme) && uri.size() > scheme.size()) return true;
  }
  return false;
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
  if (!request.new_window && is_inside_page(request.uri)) return NavigationVerdict::kFollow;
  const bool meant_for_browser = request.new_window || request.ctrl || request.shift;
  if (request.user_gesture && request.mouse_button == 1 && !request.meta && !request.alt &&
      meant_for_browser && is_openable_in_browser(request.uri)) {
    return NavigationVerdict::kOpenInBrowser;
  }
  return NavigationVerdict::kRefuse;
}

}  // namespace halvion
