// Everything the shell needs to open the program's window and show its page, built once at
// start-up from constants compiled into the program: identity, window settings, the page's
// content-security policy, what the page may open outside the window, the window icon and the
// table of page files.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/shell_assets.h"
#include "platform/shell_content_security.h"

namespace halvion {

struct ApplicationIdentity {
  std::string_view product_name;  // also the window title and the automation browser name
  std::string_view version;
  std::string_view identifier;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct WindowConfig {
  std::string_view label;
  std::string_view page;  // asset key of the page the window loads
  std::string_view title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct ApplicationContext {
  ApplicationIdentity identity;
  std::vector<WindowConfig> windows;
  std::span<const CspDirective> content_security_policy;
  WindowIcon icon;
  AssetTable assets;
};

}  // namespace halvion
