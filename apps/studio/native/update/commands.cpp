#include "update/commands.h"

#include <cerrno>
#include <sys/stat.h>

#include "files.h"
#include "update/desk_busy.h"
#include "station/stations.h"
#include "text.h"
#include "update/appimage.h"
#include "update/memory.h"
#include "update/updater.h"
#include "update/updates.h"

namespace tarnwell {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kept_copy = "previous.AppImage";
constexpr std::string_view staged_copy = "previous.AppImage.tmp";

const std::string no_update = "no update has been found; check first";
const std::string not_downloaded = "the update has not been downloaded";
const std::string already_running = "an update is already being installed";

std::expected<fs::path, std::string> data_folder(App& app) {
  auto folder = app.shell.data_dir();
  if (folder.empty()) return std::unexpected("no folder for the app's data: the desktop names none");
  return folder;
}

Json or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

bool regular_file(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// The version a rollback would restore: only when the program runs as an
// AppImage (nothing else can be rolled back from here) and its copy is there.
std::optional<std::string> kept_version(const fs::path& folder, const Memory& memory, bool appimage) {
  if (!appimage || !memory.previous || !regular_file(folder / kept_copy)) return std::nullopt;
  return memory.previous;
}

Json available_json(const Release& release, const Memory& memory, bool downloaded) {
  Json available;
  available["version"] = release.version;
  bool blank = !release.notes || trim_white_space(*release.notes).empty();
  available["notes"] = blank ? Json(nullptr) : Json(*release.notes);
  available["date"] = release.date ? Json(*release.date) : Json(nullptr);
  available["skipped"] = memory.skip == release.version;
  available["downloaded"] = downloaded;
  return available;
}

// After an install, the staged copy of the version that ran becomes the
// kept copy, and the memory names it. The memory never names a copy that is
// not that version's: when the copy cannot be put in place, the memory
// forgets the kept version and a stale kept copy goes; when the memory
// cannot be saved, the new copy goes, so an older memory never points at
// it. "Roll back to {version}" then restores that very version or nothing.
void keep_rollback_copy(const fs::path& folder, const std::string& running) {
  Memory memory = read_memory(folder);
  std::error_code error;
  fs::rename(folder / staged_copy, folder / kept_copy, error);
  if (error) {
    remove_quietly(folder / staged_copy);
    remove_quietly(folder / kept_copy);
    memory.previous.reset();
    (void)save_memory(folder, memory);
    return;
  }
  memory.previous = running;
  if (!save_memory(folder, memory)) remove_quietly(folder / kept_copy);
}

// The self-updater's install: only an AppImage is replaced from here; a
// package installed by the system's package manager is that manager's.
std::expected<void, std::string> install(const std::optional<fs::path>& appimage, std::string_view bytes) {
  if (!appimage) return std::unexpected("only an AppImage can update itself; install the newer package by hand");
  return replace_appimage(*appimage, bytes);
}

Answer update_check(Request&, App& app) {
  auto folder = data_folder(app);
  if (!folder) return std::unexpected(folder.error());
  Memory memory = read_memory(*folder);
  auto appimage = running_appimage();
  const UpdateSettings& settings = app.updates.settings();

  Json answer;
  answer["enabled"] = !settings.endpoint.empty();
  answer["current"] = settings.current_version;
  answer["available"] = nullptr;
  answer["previous"] = or_null(kept_version(*folder, memory, appimage.has_value()));
  if (settings.endpoint.empty()) return answer;

  auto found = find_update(settings, app.stations.client());
  if (!found) return std::unexpected(found.error());
  bool downloaded = app.updates.record_check(*found);
  if (*found) answer["available"] = available_json(**found, memory, downloaded);
  return answer;
}

Answer update_download(Request& request, App& app) {
  auto channel = request.channels(request.args["progress"].get<std::string>());
  if (!channel) return std::unexpected(channel.error());
  auto found = app.updates.found();
  if (!found) return std::unexpected(no_update);

  // A message the page cannot take is dropped; the download goes on.
  auto report = [channel = *channel](std::uint64_t done, std::optional<std::uint64_t> total) {
    Json message;
    message["done"] = done;
    message["total"] = total ? Json(*total) : Json(nullptr);
    (void)channel->send_json(message.dump());
  };
  auto package = download_package(*found, app.updates.settings(), app.stations.client(), report);
  if (!package) return std::unexpected(package.error());
  if (!app.updates.keep_package(std::move(*package))) {
    return std::unexpected("the update changed while it was downloading; check again");
  }
  return nullptr;
}

Answer update_install(Request&, App& app) {
  auto operation = app.updates.try_operation();
  if (!operation) return std::unexpected(already_running);
  auto found = app.updates.found();
  if (!found) return std::unexpected(no_update);
  if (!app.updates.has_package(found->version)) return std::unexpected(not_downloaded);
  if (auto busy = desk_busy(app)) return std::unexpected(*busy);

  auto appimage = running_appimage();
  auto folder = data_folder(app);
  if (!folder) return std::unexpected(folder.error());
  const fs::path staged = *folder / staged_copy;
  if (appimage) {
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) return std::unexpected("cannot make " + folder->string() + ": " + error.message());
    auto mode = permissions_of(*appimage);
    std::expected<void, int> copied =
        mode ? copy_whole(*appimage, staged, *mode) : std::unexpected(mode.error());
    if (!copied) {
      return std::unexpected("cannot keep " + appimage->string() + " for a rollback: " + error_text(copied.error()));
    }
  }

  auto package = app.updates.take_package(found->version);
  if (!package) {
    remove_quietly(staged);
    return std::unexpected(not_downloaded);
  }
  // The command already runs on a worker of the task runtime, never on the
  // window's event loop, so the install may block here.
  auto installed = install(appimage, package->bytes);
  const std::string& running = app.updates.settings().current_version;
  if (installed) {
    if (appimage) keep_rollback_copy(*folder, running);
    app.shell.restart();
    return nullptr;
  }
  // A failed install leaves the AppImage as it was; should something have
  // taken it away all the same, the staged copy is what a rollback restores.
  if (appimage && !regular_file(*appimage)) {
    keep_rollback_copy(*folder, running);
  } else {
    remove_quietly(staged);
  }
  app.updates.put_back(std::move(*package));
  return std::unexpected(installed.error());
}

Answer update_rollback(Request&, App& app) {
  auto operation = app.updates.try_operation();
  if (!operation) return std::unexpected(already_running);
  auto appimage = running_appimage();
  if (!appimage) {
    return std::unexpected("only an AppImage can roll back from here; install the earlier package by hand");
  }
  if (auto busy = desk_busy(app)) return std::unexpected(*busy);
  auto folder = data_folder(app);
  if (!folder) return std::unexpected(folder.error());
  Memory before = read_memory(*folder);
  if (!before.previous) return std::unexpected("no earlier version is kept");
  const fs::path kept = *folder / kept_copy;
  if (!regular_file(kept)) return std::unexpected("the kept copy of the earlier version is gone");

  auto mode = permissions_of(*appimage);
  if (!mode) {
    auto kept_mode = permissions_of(kept);
    if (!kept_mode) return std::unexpected("cannot read " + appimage->string() + ": " + error_text(mode.error()));
    mode = kept_mode;
  }
  const fs::path staging = beside(*appimage, "rollback");
  if (auto copied = copy_whole(kept, staging, 0600); !copied) {
    return std::unexpected("cannot stage the earlier version: " + error_text(copied.error()));
  }
  if (::chmod(staging.c_str(), *mode) != 0) {
    int error = errno;
    remove_quietly(staging);
    return std::unexpected(error_text(error));
  }

  // The memory is saved before the earlier version goes in, and put back if
  // it cannot, so the memory and the files never tell different stories.
  Memory after{std::nullopt, app.updates.settings().current_version};
  if (auto saved = save_memory(*folder, after); !saved) {
    remove_quietly(staging);
    return std::unexpected(saved.error());
  }
  if (::rename(staging.c_str(), appimage->c_str()) != 0) {
    int error = errno;
    (void)save_memory(*folder, before);
    remove_quietly(staging);
    return std::unexpected("cannot replace " + appimage->string() + ": " + error_text(error));
  }
  sync_folder(appimage->parent_path());
  remove_quietly(kept);
  app.shell.restart();
  return nullptr;
}

}  // namespace

void add_update_commands(Registry& registry) {
  registry.add({"update_check", {}, Runs::Async, update_check});
  registry.add({"update_download", {{"progress", Arg::Channel}}, Runs::Async, update_download});
  registry.add({"update_install", {}, Runs::Async, update_install});
  registry.add({"update_rollback", {}, Runs::Async, update_rollback});
}

}  // namespace tarnwell
