/*
 * Opens a web address in an outside opener program. open_link parses and checks the address,
 * spawns the opener with its standard streams on /dev/null, and reaps the child on a detached
 * thread. add_open_commands exposes open_link as the "open_link" command run on the main thread.
 */
#include "open/commands.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "text.h"
#include "url/url.h"

extern char** environ;

namespace tarnwell {

namespace {

// Starts the opener with its standard streams connected to nothing.
std::expected<pid_t, int> start_opener(const char* opener, const std::string& address) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  char* argv[] = {const_cast<char*>(opener), const_cast<char*>(address.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawnp searches PATH for the opener and returns an error number instead of setting
  // errno.
  int error = posix_spawnp(&child, opener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(error);
  return child;
}

}  // namespace

Answer open_link(std::string_view url, const char* opener) {
  auto parsed = url::parse(trim_white_space(url));
  if (!parsed) return std::unexpected("that is not a web address");
  bool web = parsed->scheme == "http" || parsed->scheme == "https";
  // Only http and https addresses with a non-empty host reach the opener, which gets the rebuilt
  // href rather than the raw text.
  if (!web || !parsed->host || parsed->host->text.empty()) {
    return std::unexpected("only http and https addresses are opened");
  }
  auto child = start_opener(opener, parsed->href());
  if (!child) {
    return std::unexpected("no browser could be opened: " + std::string(std::strerror(child.error())));
  }
  // Reaped on its own thread so that it never lingers as a finished process.
  std::thread([pid = *child] {
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return nullptr;
}

void add_open_commands(Registry& registry) {
  registry.add({"open_link", {{"url", Arg::String}}, Runs::Main,
                [](Request& request, App&) { return open_link(request.args["url"].get<std::string>()); }});
}

}  // namespace tarnwell
