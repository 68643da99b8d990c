/*
 * Checks the link routing as a table of requests with their expected verdicts, and on its own the
 * scheme check that the routing relies on. decide_navigation asks is_openable_in_browser last,
 * once gesture, button and modifiers have passed, so the second test covers address forms that the
 * table leaves out. Both tests pass in plain values and need no display.
 */
#include "platform/shell_navigation.h"
#include "platform/url_opener.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

constexpr auto kFollow = NavigationVerdict::kFollow;
constexpr auto kRefuse = NavigationVerdict::kRefuse;
constexpr auto kBrowser = NavigationVerdict::kOpenInBrowser;
constexpr auto kDownload = NavigationVerdict::kDownload;

TEST(DecideNavigation, ThePageStaysAndOnlyUserLinksForABrowserLeave) {
  // Fields that a row leaves out keep the defaults of NavigationRequest: no gesture, button 0, no
  // modifier. A row with just a uri therefore stands for a script navigating the page's own view.
  struct Case {
    const char* what;
    NavigationRequest request;
    NavigationVerdict verdict;
  };
  // Several rows differ in one field to show which condition decides: the https link in a new
  // window goes to the browser with button 1, but is refused with button 2 or with Alt. The page
  // file in a new window fails the first test because of new_window, is no blob, and has a scheme
  // that is not openable, so it ends at kRefuse.
  const Case cases[] = {
      {"the page loading", {.uri = "app://localhost/index.html"}, kFollow},
      {"a page link", {.uri = "app://localhost/index.html#x", .user_gesture = true, .mouse_button = 1}, kFollow},
      {"a page file in a new window", {.uri = "app://localhost/index.html", .new_window = true, .user_gesture = true, .mouse_button = 1}, kRefuse},
      {"_blank https link", {.uri = "https://example.com/approve", .new_window = true, .user_gesture = true, .mouse_button = 1}, kBrowser},
      {"_blank http link", {.uri = "http://example.com/", .new_window = true, .user_gesture = true, .mouse_button = 1}, kBrowser},
      {"_blank mailto link", {.uri = "mailto:noc@example.com", .new_window = true, .user_gesture = true, .mouse_button = 1}, kBrowser},
      {"_blank tel link", {.uri = "tel:+351210000000", .new_window = true, .user_gesture = true, .mouse_button = 1}, kBrowser},
      {"scheme in capitals", {.uri = "HTTPS://example.com/", .new_window = true, .user_gesture = true, .mouse_button = 1}, kBrowser},
      {"ctrl-click", {.uri = "https://example.com/", .user_gesture = true, .mouse_button = 1, .ctrl = true}, kBrowser},
      {"shift-click", {.uri = "https://example.com/", .user_gesture = true, .mouse_button = 1, .shift = true}, kBrowser},
      {"plain click on an outside link", {.uri = "https://example.com/", .user_gesture = true, .mouse_button = 1}, kRefuse},
      {"_blank with Alt", {.uri = "https://example.com/", .new_window = true, .user_gesture = true, .mouse_button = 1, .alt = true}, kRefuse},
      {"_blank with Meta", {.uri = "https://example.com/", .new_window = true, .user_gesture = true, .mouse_button = 1, .meta = true}, kRefuse},
      {"middle button", {.uri = "https://example.com/", .new_window = true, .user_gesture = true, .mouse_button = 2}, kRefuse},
      {"script opening a window", {.uri = "https://example.com/", .new_window = true}, kRefuse},
      {"script leaving the page", {.uri = "https://example.com/"}, kRefuse},
      {"a dropped file", {.uri = "file:///home/user/devices.csv"}, kRefuse},
      {"_blank file link", {.uri = "file:///etc/passwd", .new_window = true, .user_gesture = true, .mouse_button = 1}, kRefuse},
      {"_blank javascript link", {.uri = "javascript:alert(1)", .new_window = true, .user_gesture = true, .mouse_button = 1}, kRefuse},
      {"_blank data link", {.uri = "data:text/html,<p>x</p>", .new_window = true, .user_gesture = true, .mouse_button = 1}, kRefuse},
      {"another app host", {.uri = "app://localhost.example.com/index.html"}, kRefuse},
      {"about:blank", {.uri = "about:blank"}, kRefuse},
      {"the page's exported file", {.uri = "blob:app://localhost/0b4c-11", .user_gesture = true, .mouse_button = 1}, kDownload},
      {"the page's file in a new window", {.uri = "blob:app://localhost/0b4c-11", .new_window = true}, kDownload},
      {"another origin's blob", {.uri = "blob:https://example.com/0b4c-11", .user_gesture = true, .mouse_button = 1}, kRefuse},
  };
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, so one run reports each wrong row, named by its text.
    EXPECT_EQ(decide_navigation(c.request), c.verdict) << c.what;
  }
}

TEST(IsOpenableInBrowser, OnlyTheFourSchemesWithSomethingAfterThem) {
  EXPECT_TRUE(is_openable_in_browser("https://example.com"));
  // Capitals in the scheme make no difference.
  EXPECT_TRUE(is_openable_in_browser("Mailto:a@b.c"));
  // A scheme with nothing after its colon is no address to open.
  EXPECT_FALSE(is_openable_in_browser("https:"));
  EXPECT_FALSE(is_openable_in_browser("ftp://example.com"));
  // The scheme has to match as a whole: httpx begins with http and is still turned down.
  EXPECT_FALSE(is_openable_in_browser("httpx://example.com"));
  EXPECT_FALSE(is_openable_in_browser(""));
}

}  // namespace
}  // namespace halvion
