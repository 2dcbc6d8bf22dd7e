// Start-up of the studio app: the version query, the managed state, the
// command registry, the interface's files and the window.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app.h"
#include "identity.h"
#ifdef TARNWELL_PROBE
#include <fstream>

#include "probe.h"
#endif
#include "registry.h"
#include "runtime.h"
#include "shell/assets.h"
#include "shell/window.h"
#include "station/stations.h"
#include "update/updates.h"
#include "version_query.h"

extern "C" GResource* tarnwell_ui_get_resource(void);
extern "C" void tarnwell_ui_register_resource(void);

int main(int argc, char** argv) {
  using namespace tarnwell;
  if (asks_version(argc, argv)) {
    std::printf("%s %s\n", package_name.data(), app_version.data());
    return 0;
  }

  std::unique_ptr<Stations> stations;
  try {
    stations = std::make_unique<Stations>();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "the studio app could not start: %s\n", error.what());
    return 1;
  }
#ifdef TARNWELL_PROBE
  Updates updates(probe_update_settings());
#else
  Updates updates;
#endif
  Registry registry = make_registry();
#ifdef TARNWELL_PROBE
  add_probe_commands(registry);
#endif

  tarnwell_ui_register_resource();
  auto assets = shell::Assets::build(tarnwell_ui_get_resource());
  if (!assets) {
    std::fprintf(stderr, "%s: %s\n", package_name.data(), assets.error().c_str());
    return 101;
  }

  auto gtk = shell::GtkShell::start();
  if (!gtk) {
    std::fprintf(stderr, "the studio app could not start: %s\n", gtk.error().c_str());
    return 1;
  }
#ifdef TARNWELL_PROBE
  if (const char* script = std::getenv("TARNWELL_PROBE_SCRIPT")) {
    std::ifstream file(script);
    (*gtk)->add_user_script(std::string(std::istreambuf_iterator<char>(file), {}));
  }
#endif
  Runtime runtime;
  App app{*stations, updates, **gtk};
  (*gtk)->run(*assets, registry, app, runtime);
  // Closing the window ends the program at once: every change was written
  // when it was made, and work still in flight (a stream, a download) has
  // no one left to answer.
  std::fflush(stdout);
  std::_Exit(0);
}
