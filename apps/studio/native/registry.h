#pragma once
// The command registry: every native command the interface can call, with its
// argument types, the thread it runs on and its handler. A later feature adds
// its commands in one place, its own add_*_commands function.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "command.h"
#include "runtime.h"

namespace tarnwell {

enum class Arg {
  String,
  StringOrNull,
  U32,
  Channel,  // a channel reference, "__CHANNEL__:" and the channel's number
};

enum class Runs {
  Main,   // on the main thread, as the call arrives
  Async,  // on the task runtime
};

struct Param {
  std::string name;
  Arg type;
};

using Handler = std::function<Answer(Request&, App&)>;

struct Command {
  std::string name;
  std::vector<Param> params;
  Runs runs = Runs::Main;
  Handler handler;
  // The payload is raw bytes with the call's headers instead of named arguments.
  bool raw = false;
};

// Reads a channel reference; nothing when the text is not one.
std::optional<unsigned> channel_number(std::string_view reference);

// The bridge's own refusal of arguments that are missing or of the wrong
// type, or nothing when they fit the parameters.
std::optional<std::string> check_args(const std::vector<Param>& params, const Json& args);

class Registry {
 public:
  // A name added twice is a fault of the program, which stops at start.
  void add(Command command);
  const Command* find(std::string_view name) const;

  // Runs the named command with checked arguments and calls reply exactly
  // once with its answer: at once for a main command, from a runtime worker
  // for an async one. Answers false, without calling reply, for a name that
  // is not a command.
  bool call(std::string_view name, Request request, App& app, Runtime& runtime,
            std::function<void(Answer)> reply) const;

 private:
  std::vector<Command> commands_;
};

// Every command of the program.
Registry make_registry();

}  // namespace tarnwell
