#pragma once
// The command bridge: a POST from the page to /ipc/{command} on its own
// origin runs one command of the registry. The answer is 200 with the JSON
// result, or an error status with the one sentence.

#include <memory>
#include <string_view>

#include <webkit2/webkit2.h>

#include "app.h"
#include "registry.h"
#include "runtime.h"
#include "shell/channels.h"

namespace tarnwell::shell {

class Bridge {
 public:
  Bridge(const Registry& registry, App& app, Runtime& runtime)
      : registry_(registry), app_(app), runtime_(runtime) {}

  // Main thread: handles one call; the answer may come later from the main loop.
  void handle(WebKitURISchemeRequest* request, std::string_view command,
              const std::shared_ptr<PageLink>& page);

 private:
  const Registry& registry_;
  App& app_;
  Runtime& runtime_;
};

}  // namespace tarnwell::shell
