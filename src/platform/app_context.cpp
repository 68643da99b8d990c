/*
 * Fills the application context in one pass from built-in constants and the page, policy and icon
 * helpers.
 */
#include "platform/app_context.h"

#include "base/app_version.h"
#include "platform/app_paths.h"
#include "platform/page_assets.h"
#include "platform/window_icon.h"

namespace halvion {

ApplicationContext generate_app_context() {
  ApplicationContext context;
  // The identifier is the constant that also names the data folder, so changing it makes the
  // program look elsewhere for its database.
  context.identity = ApplicationIdentity{
      .product_name = "Halvion",
      .version = kAppVersion,
      .identifier = kApplicationIdentifier,
      .authors = "Halvion",
      .description = "Halvion operational terminal for network engineers",
      .package_name = "ferrow",
  };
  context.windows.push_back(WindowConfig{
      .label = "main",
      .page = "/index.html",
      .title = "Halvion",
      .width = 1280,
      .height = 800,
      .min_width = 1100,
      .min_height = 720,
  });
  context.content_security_policy = production_content_security_policy();
  // One constant serves as both width and height, so the pixel data must describe a square image
  // of that size.
  context.icon = WindowIcon{kWindowIconSize, kWindowIconSize, window_icon_rgba()};
  context.assets = page_assets();
  return context;
}

}  // namespace halvion
