#include "window.h"

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "fit.h"
#include "folders.h"
#include "identity.h"
#include "shell/bridge.h"
#include "shell/channels.h"
#include "shell/respond.h"

namespace tarnwell::shell {

namespace {

constexpr const char* scheme = "tarnwell";
constexpr std::string_view host = "studio.invalid";
constexpr const char* page_address = "tarnwell://studio.invalid/";
constexpr int initial_width = 1440;
constexpr int initial_height = 900;
constexpr int minimum_width = 1280;
constexpr int minimum_height = 600;

// Maximizes the window when its outer size does not fit the work area of
// the monitor it is on. Any question that cannot be answered leaves the
// window as it is.
void fit_to_screen(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (!surface) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
  if (!monitor) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(surface, &frame);
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  if (should_maximize({frame.width * scale, frame.height * scale},
                      {area.width * scale, area.height * scale})) {
    gtk_window_maximize(window);
  }
}

}  // namespace

struct GtkShell::Parts {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<PageLink> page;
  const Assets* assets = nullptr;
  std::unique_ptr<Bridge> bridge;
  std::vector<std::string> user_scripts;
  bool closing = false;
  guint closing_limit = 0;  // the timer that ends a page's leave that takes too long
};

namespace {

// A page lets go of what it holds at its station in at most five seconds;
// the second beyond that is for the answers on their way.
constexpr guint closing_wait_ms = 6000;

// The page's own leave, which ends when every held key has been released at
// the station. A page without one (no station yet) has nothing to let go.
constexpr const char* closing_script =
    "const closing = window.__tarnwell && window.__tarnwell.closing;"
    "if (closing) await closing();"
    "return true;";

void end_window(GtkShell::Parts& parts) {
  if (parts.window) gtk_widget_destroy(GTK_WIDGET(parts.window));
}

// Closing the window, or the session asking the program to end, leaves the
// station first: a talk key held at that moment would otherwise stay on at
// the station after the program is gone. The window goes out of sight at
// once; the program ends when the page has left, or when it has waited long
// enough for a page or a station that does not answer.
void close_after_leaving(GtkShell::Parts& parts) {
  if (parts.closing || !parts.window) return;
  parts.closing = true;
  gtk_widget_hide(GTK_WIDGET(parts.window));
  parts.closing_limit = g_timeout_add(
      closing_wait_ms,
      [](gpointer data) -> gboolean {
        auto& parts = *static_cast<GtkShell::Parts*>(data);
        parts.closing_limit = 0;
        end_window(parts);
        return G_SOURCE_REMOVE;
      },
      &parts);
  webkit_web_view_call_async_javascript_function(
      parts.view, closing_script, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        end_window(*static_cast<GtkShell::Parts*>(data));
      },
      &parts);
}

}  // namespace

std::expected<std::unique_ptr<GtkShell>, std::string> GtkShell::start() {
  // The command line is not handed to GTK: every argument but the version
  // query is ignored, and text that is not valid must not trouble GTK.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(std::string("no display could be opened") +
                           (display ? std::string(" (DISPLAY=") + display + ")" : ""));
  }
  auto shell = std::unique_ptr<GtkShell>(new GtkShell());
  shell->parts_ = std::make_unique<Parts>();
  return shell;
}

GtkShell::~GtkShell() = default;

void GtkShell::add_user_script(std::string source) { parts_->user_scripts.push_back(std::move(source)); }

void GtkShell::run(const Assets& assets, const Registry& registry, App& app, Runtime& runtime) {
  Parts& parts = *parts_;
  parts.assets = &assets;
  parts.bridge = std::make_unique<Bridge>(registry, app, runtime);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme);
  webkit_web_context_register_uri_scheme(
      context, scheme,
      [](WebKitURISchemeRequest* request, gpointer data) {
        auto& parts = *static_cast<Parts*>(data);
        GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
        std::string path = uri ? g_uri_get_path(uri) : "/";
        bool ours = uri && g_uri_get_host(uri) && std::string_view(g_uri_get_host(uri)) == host;
        if (uri) g_uri_unref(uri);
        if (!ours) {
          respond_text(request, 404, "not found");
          return;
        }
        if (path.starts_with("/ipc/")) {
          parts.bridge->handle(request, std::string_view(path).substr(5), parts.page);
          return;
        }
        if (auto asset = parts.assets->lookup(path)) {
          respond(request, 200, asset->content_type, asset->bytes);
        } else {
          respond_text(request, 404, "not found");
        }
      },
      &parts, nullptr);

  // A WebDriver session drives the window only when the driver started the
  // program: it announces itself through the inspector server variable.
  if (g_getenv("WEBKIT_INSPECTOR_SERVER")) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, std::string(package_name).c_str());
                       webkit_application_info_set_version(info, 1, 1, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                                          return static_cast<Parts*>(data)->view;
                                        }),
                                        data);
                     }),
                     &parts);
  }

  parts.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation",
                                            g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr, nullptr));
  g_object_unref(context);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(parts.view);
  for (const auto& source : parts.user_scripts) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  parts.page = std::make_shared<PageLink>(parts.view);
  g_signal_connect(parts.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_STARTED) static_cast<Parts*>(data)->page->page_changed();
                   }),
                   &parts);
  // A page that asks to close its view (a WebDriver session ending) ends the program.
  g_signal_connect(parts.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     gtk_widget_destroy(GTK_WIDGET(static_cast<Parts*>(data)->window));
                   }),
                   &parts);

  parts.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(parts.window), "main");
  gtk_window_set_title(parts.window, "Tarnwell");
  gtk_window_set_default_size(parts.window, initial_width, initial_height);
  GdkGeometry minimum{};
  minimum.min_width = minimum_width;
  minimum.min_height = minimum_height;
  gtk_window_set_geometry_hints(parts.window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(parts.window), GTK_WIDGET(parts.view));
  g_signal_connect(parts.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     close_after_leaving(*static_cast<Parts*>(data));
                     return TRUE;
                   }),
                   &parts);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal, [](gpointer data) -> gboolean {
      close_after_leaving(*static_cast<Parts*>(data));
      return G_SOURCE_CONTINUE;
    }, &parts);
  }
  g_signal_connect(parts.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& parts = *static_cast<Parts*>(data);
                     if (parts.closing_limit) g_source_remove(parts.closing_limit);
                     parts.closing_limit = 0;
                     parts.page->view_gone();
                     parts.view = nullptr;
                     parts.window = nullptr;
                     gtk_main_quit();
                   }),
                   &parts);

  webkit_web_view_load_uri(parts.view, page_address);
  gtk_widget_show_all(GTK_WIDGET(parts.window));
  fit_to_screen(parts.window);
  gtk_main();
}

void GtkShell::set_title(std::string_view title) {
  // Commands may change the title from any thread; GTK is touched only on
  // the main thread.
  struct Change {
    Parts* parts;
    std::string title;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* change = static_cast<Change*>(data);
        if (change->parts->window) gtk_window_set_title(change->parts->window, change->title.c_str());
        return G_SOURCE_REMOVE;
      },
      new Change{parts_.get(), std::string(title)}, [](gpointer data) { delete static_cast<Change*>(data); });
}

std::filesystem::path GtkShell::config_dir() const { return user_config_dir(); }

std::filesystem::path GtkShell::data_dir() const { return user_data_dir(); }

void GtkShell::restart() {
  // The running AppImage, when there is one, is what an update replaced.
  const char* appimage = g_getenv("APPIMAGE");
  std::string program = appimage && *appimage ? appimage : "/proc/self/exe";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  execv(program.c_str(), argv);
  std::_Exit(1);
}

}  // namespace tarnwell::shell
