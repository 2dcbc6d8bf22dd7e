/*
 * Keeps commands in a vector and runs them by name. call is the only path to a handler: it finds
 * the command, checks its arguments against the declared Param types unless the command is raw,
 * fills in left-out nullable arguments as null, and then runs the handler. A Runs::Main handler
 * runs on the calling thread; any other is handed to Runtime::spawn. channel_number parses the
 * page's channel reference and serves both the Arg::Channel check and the bridge.
 */
#include "registry.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarnwell {

namespace {

constexpr std::string_view channel_prefix = "__CHANNEL__:";

std::string_view type_name(Arg type) {
  switch (type) {
    case Arg::String: return "a string";
    case Arg::StringOrNull: return "a string or null";
    // This sentence matches the bound that fits checks for Arg::U32.
    case Arg::U32: return "a whole number from 0 to 4294967295";
    case Arg::Channel: return "a channel";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

bool fits(Arg type, const Json& value) {
  switch (type) {
    case Arg::String: return value.is_string();
    case Arg::StringOrNull: return value.is_string() || value.is_null();
    case Arg::U32:
      // is_number_unsigned is false for negative and fractional numbers, so -1 and 1.5 are refused
      // here. 4294967296 is unsigned but above the 32-bit maximum.
      return value.is_number_unsigned() &&
             value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
    case Arg::Channel:
      return value.is_string() && channel_number(value.get_ref<const std::string&>()).has_value();
  }
  return false;
}

}  // namespace

std::optional<unsigned> channel_number(std::string_view reference) {
  if (!reference.starts_with(channel_prefix)) return std::nullopt;
  auto digits = reference.substr(channel_prefix.size());
  // Eleven or more digits cannot fit 32 bits. Ten digits such as "4294967296" pass this test and
  // are refused by from_chars as out of range.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  unsigned number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The end check refuses trailing text such as "7x"; from_chars refuses a sign such as "-1".
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<std::string> check_args(const std::vector<Param>& params, const Json& args) {
  if (!args.is_object()) return "the arguments are not an object";
  for (const auto& param : params) {
    auto found = args.find(param.name);
    if (found == args.end()) {
      // A nullable argument may be left out; it then reads as null.
      if (param.type == Arg::StringOrNull) continue;
      return "missing argument " + param.name;
    }
    if (!fits(param.type, *found)) {
      return "argument " + param.name + " must be " + std::string(type_name(param.type));
    }
  }
  return std::nullopt;
}

void Registry::add(Command command) {
  // The search is linear, and a duplicate name ends the program before it is stored.
  if (find(command.name)) {
    std::fprintf(stderr, "tarnwell-studio: the command %s is registered twice\n", command.name.c_str());
    std::abort();
  }
  commands_.push_back(std::move(command));
}

const Command* Registry::find(std::string_view name) const {
  for (const auto& command : commands_) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool Registry::call(std::string_view name, Request request, App& app, Runtime& runtime,
                    std::function<void(Answer)> reply) const {
  const Command* command = find(name);
  if (!command) return false;
  // Raw commands carry bytes and headers instead of named arguments, so there is nothing to check
  // or fill in.
  if (!command->raw) {
    if (auto refusal = check_args(command->params, request.args)) {
      reply(std::unexpected(*refusal));
      return true;
    }
    for (const auto& param : command->params) {
      // After check_args has passed, a missing parameter can only be StringOrNull. Storing null
      // lets handlers read request.args[name] without first testing whether it exists.
      if (!request.args.contains(param.name)) request.args[param.name] = nullptr;
    }
  }
  if (command->runs == Runs::Main) {
    reply(command->handler(request, app));
    return true;
  }
  // The handler is copied and the request moved into the task, but app is captured by reference,
  // so the App must outlive the task. reply then runs on the worker thread.
  runtime.spawn([handler = command->handler, request = std::move(request), &app,
                 reply = std::move(reply)]() mutable { reply(handler(request, app)); });
  return true;
}

}  // namespace tarnwell
