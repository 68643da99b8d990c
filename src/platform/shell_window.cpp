#include "platform/shell_window.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/glib_handles.h"
#include "platform/shell_asset_scheme.h"
#include "platform/shell_assets.h"
#include "platform/shell_content_security.h"
#include "platform/shell_downloads.h"
#include "platform/shell_event_pump.h"
#include "platform/shell_ipc.h"
#include "platform/shell_navigation.h"
#include "platform/shell_script_dialogs.h"
#include "platform/shell_startup_trace.h"
#include "platform/shell_web_view.h"
#include "platform/shell_window_closing.h"

namespace halvion {
namespace {

// What lives while the window is open; every callback's user data points here.
struct OpenWindow {
  const ApplicationContext& context;
  UrlOpener& opener;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

UniqueGObject<WebKitWebsiteDataManager> make_data_manager(const ShellOptions& options) {
  if (!options.web_data_dir) {
    return UniqueGObject<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
  }
  const std::string data = options.web_data_dir->string();
  const std::string cache =
      (options.web_cache_dir ? *options.web_cache_dir : *options.web_data_dir / "cache").string();
  return UniqueGObject<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
}

NavigationRequest navigation_request(WebKitNavigationAction* action, bool new_window) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  NavigationRequest out;
  out.uri = uri ? uri : "";
  out.new_window = new_window;
  out.user_gesture = webkit_navigation_action_is_user_gesture(action);
  out.mouse_button = webkit_navigation_action_get_mouse_button(action);
  out.ctrl = modifiers & GDK_CONTROL_MASK;
  out.shift = modifiers & GDK_SHIFT_MASK;
  out.meta = modifiers & (GDK_META_MASK | GDK_SUPER_MASK);
  out.alt = modifiers & GDK_MOD1_MASK;
  return out;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* window = static_cast<OpenWindow*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const NavigationRequest request =
      navigation_request(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
  switch (decide_navigation(request)) {
    case NavigationVerdict::kFollow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::kOpenInBrowser:
      if (auto status = window->opener.open(request.uri); !status.ok()) {
        std::fprintf(stderr, "halvion: %s\n", status.error().c_str());
      }
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::kDownload:
      webkit_policy_decision_download(decision);
      break;
    case NavigationVerdict::kRefuse:
      // Also what keeps a file dropped on the window from replacing the page.
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

std::filesystem::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? std::filesystem::path(folder) : std::filesystem::path(g_get_home_dir());
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const std::filesystem::path folder = download_folder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path =
      download_destination(folder, suggested ? suggested : "", [](const std::filesystem::path& p) {
        std::error_code error;
        return std::filesystem::symlink_status(p, error).type() != std::filesystem::file_type::not_found;
      });
  // Should the name be taken between the check and the write, the download fails instead.
  webkit_download_set_allow_overwrite(download, FALSE);
  UniqueGChars uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
  std::fprintf(stderr, "halvion: download failed: %s\n", error ? error->message : "unknown error");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

// No page ever gets a second window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_view_destroyed(GtkWidget*, gpointer pump) { static_cast<EventPump*>(pump)->detach(); }

void on_view_close(WebKitWebView*, gpointer data) {
  gtk_widget_destroy(static_cast<OpenWindow*>(data)->window);
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<OpenWindow*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* window = static_cast<OpenWindow*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  const std::string name(window->context.identity.product_name);
  webkit_application_info_set_name(info, name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(window->context.identity.version).c_str(), "%u.%u.%u", &major, &minor,
              &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), window);
}

// The page's markup goes with the load itself, so the web process parses it at once instead
// of asking the scheme handler for it first: a round trip through this process, whose main
// thread is busy inside the web view just then (about 15 ms of the start-up). Its policy comes
// as a meta element. Everything the markup loads, and any later load of the page itself,
// still comes through the scheme handler with the policy header.
void load_page(WebKitWebView* view, const ApplicationContext& context, std::string_view page,
               const std::string& uri) {
  std::optional<std::string> markup;
  if (const EmbeddedAsset* asset = find_asset(context.assets, page)) {
    if (auto decoded = decode_asset(*asset); decoded.ok()) {
      markup = markup_with_content_security_policy(decoded.value(), context.content_security_policy);
    }
  }
  if (markup) {
    webkit_web_view_load_html(view, markup->c_str(), uri.c_str());
  } else {
    // The scheme handler answers with the page's error.
    webkit_web_view_load_uri(view, uri.c_str());
  }
}

void set_window_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  // The icon's bytes are program constants, so the pixbuf may point at them.
  UniqueGObject<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                        8, icon.width, icon.height, icon.width * 4,
                                                        nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

Shell::Shell(ShellOptions options, UrlOpener& opener)
    : options_(std::move(options)),
      opener_(opener),
      events_(EventPump::create()) {}

Shell::~Shell() = default;

EventSink& Shell::events() { return events_->sink(); }

Status Shell::run(const ApplicationContext& context, CommandHandler& handler) {
  if (context.windows.empty()) return make_error("The application context has no window.");
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display");
  startup_trace_mark("gtk_init");
  const WindowConfig& config = context.windows.front();

  // What the window saves for the user (a Work Session export, a device list) holds session
  // data as the database does: private to the user whatever the desktop's umask. The web
  // view's processes, started below, inherit the mask and write the downloads.
  umask(S_IRWXG | S_IRWXO);

  AssetSchemeServer assets(context.assets,
                           content_security_policy_header(context.content_security_policy));
  CommandBridge bridge(handler);
  OpenWindow window{context, opener_};

  auto data_manager = make_data_manager(options_);
  UniqueGObject<WebKitWebContext> web_context(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  // One page whose assets come from memory: caches of resources and of pages left would only
  // hold copies of what the program already holds.
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  assets.install(web_context.get());
  g_signal_connect(web_context.get(), "download-started", G_CALLBACK(on_download_started), nullptr);
  if (options_.allow_automation) {
    webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
    g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &window);
  }

  UniqueGObject<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge.install(content.get());

  window.view = new_web_view(web_context.get(), content.get(), options_.allow_automation);
  // Composited drawing keeps a buffer per layer in the web process (about 100 MB for this page
  // with software GL); the page's text, panels and terminal draw as fast without it.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(window.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (options_.allow_automation) {
    // Page console output helps read a failed end-to-end run.
    webkit_settings_set_enable_write_console_messages_to_stdout(
        webkit_web_view_get_settings(window.view), TRUE);
  }
  install_script_dialogs(window.view, std::string(config.title));
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view, "create", G_CALLBACK(on_create), &window);
  g_signal_connect(window.view, "close", G_CALLBACK(on_view_close), &window);

  window.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = GTK_WINDOW(window.window);
  gtk_widget_set_name(window.window, std::string(config.label).c_str());
  gtk_window_set_title(gtk_window, std::string(config.title).c_str());
  gtk_window_set_default_size(gtk_window, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  set_window_icon(gtk_window, context.icon);
  g_signal_connect(window.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  WindowClosing closing(window.window, window.view);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));

  g_signal_connect(window.view, "destroy", G_CALLBACK(on_view_destroyed), events_.get());
  events_->attach(window.view);
  const std::string page = std::string(kPageOrigin) + std::string(config.page);
  startup_trace_watch(window.view);
  startup_trace_mark("load_uri");
  load_page(window.view, context, config.page, page);
  gtk_widget_show_all(window.window);
  gtk_widget_grab_focus(GTK_WIDGET(window.view));

  gtk_main();

  events_->detach();
  return ok_status();
}

}  // namespace halvion
