// The baseline of the start-up benchmark: the least a WebKitGTK program can
// do to show a page from a custom scheme, in a window of the app's size. It
// answers /ipc/probe_painted as the app's probe build does.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr std::string_view page =
    "<!doctype html><html><head><meta charset=utf-8><title>Tarnwell</title></head>"
    "<body><div id=app><p>Tarnwell</p></div></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path == "/ipc/probe_painted") {
    std::puts("painted");
    std::fflush(stdout);
  }
  // Only the root path gets the HTML page; any other path, the probe included, gets the JSON text
  // null, and the MIME type is chosen by the same test.
  std::string_view body = path == "/" ? page : std::string_view("null");
  // No destroy notify is passed because both bodies are string literals that outlive the stream.
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                   path == "/" ? "text/html" : "application/json");
  // Drops the local reference once the request has been finished with the stream.
  g_object_unref(stream);
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  // An unreadable script path yields an empty source string rather than an error.
  if (const char* script = std::getenv("TARNWELL_PROBE_SCRIPT")) {
    std::ifstream file(script);
    std::string source(std::istreambuf_iterator<char>(file), {});
    WebKitUserScript* user = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), user);
    webkit_user_script_unref(user);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Same default size as the app's window, so layout and paint work compare.
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Closing the window ends gtk_main, letting main return 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(view, "bench://page/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
