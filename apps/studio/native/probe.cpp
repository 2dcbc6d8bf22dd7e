#include "probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tarnwell {

namespace {

void take_from_environment(std::string& setting, const char* name) {
  if (const char* value = std::getenv(name)) setting = value;
}

}  // namespace

UpdateSettings probe_update_settings() {
  UpdateSettings settings = built_in_update_settings();
  take_from_environment(settings.endpoint, "TARNWELL_PROBE_UPDATE_ENDPOINT");
  take_from_environment(settings.public_key, "TARNWELL_PROBE_UPDATE_PUBKEY");
  take_from_environment(settings.current_version, "TARNWELL_PROBE_UPDATE_VERSION");
  return settings;
}

void add_probe_commands(Registry& registry) {
  // Sends `count` numbered messages on the channel, bytes and JSON in turn,
  // `gap_ms` apart, and answers how many were delivered before the first
  // send failed.
  registry.add({"probe_stream",
                {{"channel", Arg::Channel}, {"count", Arg::U32}, {"gap_ms", Arg::U32}},
                Runs::Async,
                [](Request& request, App&) -> Answer {
                  auto channel = request.channels(request.args["channel"].get<std::string>());
                  if (!channel) return std::unexpected(channel.error());
                  auto count = request.args["count"].get<unsigned>();
                  auto gap = std::chrono::milliseconds(request.args["gap_ms"].get<unsigned>());
                  unsigned sent = 0;
                  for (; sent < count; ++sent) {
                    std::string text = std::to_string(sent);
                    bool ok = sent % 2 == 0 ? (*channel)->send_bytes(text)
                                            : (*channel)->send_json("{\"n\":" + text + "}");
                    if (!ok) break;
                    if (gap.count() > 0) std::this_thread::sleep_for(gap);
                  }
                  return sent;
                }});
  // The page's report that it has drawn its first frame, for the start-up
  // benchmark: one line on standard output.
  registry.add({"probe_painted", {}, Runs::Main, [](Request&, App&) -> Answer {
                  std::puts("painted");
                  std::fflush(stdout);
                  return nullptr;
                }});
}

}  // namespace tarnwell
