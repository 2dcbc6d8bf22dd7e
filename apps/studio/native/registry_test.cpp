/*
 * Tests Registry with three commands: echo returns its arguments and counts its runs, where
 * answers a hash of the thread it ran on, and refuse always fails. The call helper turns the reply
 * callback into a promise, so it serves both main commands, which reply at once, and async ones,
 * which reply from a runtime worker. Further tests cover channel_number parsing, the abort on a
 * duplicate name and the names that make_registry holds.
 */
#include "registry.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "station/stations.h"
#include "update/updates.h"

namespace tarnwell {
namespace {

// A Shell that does nothing, needed only to build the App.
class QuietShell : public Shell {
 public:
  void set_title(std::string_view) override {}
  std::filesystem::path config_dir() const override { return {}; }
  std::filesystem::path data_dir() const override { return {}; }
  void restart() override {}
};

class RegistryTest : public testing::Test {
 protected:
  RegistryTest() {
    registry.add({"echo",
                  {{"name", Arg::String}, {"note", Arg::StringOrNull}, {"id", Arg::U32}},
                  Runs::Main,
                  [this](Request& request, App&) -> Answer {
                    ++runs;
                    return request.args;
                  }});
    registry.add({"where", {}, Runs::Async, [](Request&, App&) -> Answer {
                    return std::hash<std::thread::id>{}(std::this_thread::get_id());
                  }});
    registry.add({"refuse", {}, Runs::Main, [](Request&, App&) -> Answer {
                    return std::unexpected("That did not work.");
                  }});
  }

  // For an unknown name reply is never called, so the helper returns before get(), which would
  // otherwise block for ever.
  Answer call(std::string_view name, Json args) {
    Request request;
    request.args = std::move(args);
    std::promise<Answer> answer;
    bool known = registry.call(name, std::move(request), app, runtime,
                               [&](Answer result) { answer.set_value(std::move(result)); });
    if (!known) return std::unexpected("(unknown)");
    return answer.get_future().get();
  }

  // Members are destroyed in reverse order: registry first, then runtime, whose destructor waits
  // for tasks that still use app, and app only after that.
  Stations stations;
  Updates updates;
  QuietShell shell;
  App app{stations, updates, shell};
  Runtime runtime;
  Registry registry;
  int runs = 0;
};

TEST_F(RegistryTest, ArgumentsOfTheWrongTypeAreRefusedBeforeTheCommandRuns) {
  // Parameters are checked in declared order (name, note, id), and the first failure is the
  // sentence. The first case lacks name, so name is reported even though id is present.
  const std::pair<Json, std::string> cases[] = {
      {Json{{"id", 1}}, "missing argument name"},
      {Json{{"name", 5}, {"id", 1}}, "argument name must be a string"},
      {Json{{"name", "a"}, {"note", 3}, {"id", 1}}, "argument note must be a string or null"},
      {Json{{"name", "a"}, {"id", -1}}, "argument id must be a whole number from 0 to 4294967295"},
      {Json{{"name", "a"}, {"id", 4294967296ULL}}, "argument id must be a whole number from 0 to 4294967295"},
      {Json{{"name", "a"}, {"id", 1.5}}, "argument id must be a whole number from 0 to 4294967295"},
      {Json::array({1}), "the arguments are not an object"},
  };
  for (const auto& [args, sentence] : cases) {
    auto answer = call("echo", args);
    ASSERT_FALSE(answer.has_value()) << args.dump();
    EXPECT_EQ(answer.error(), sentence);
  }
  // A run count of zero shows that every refusal came before the handler.
  EXPECT_EQ(runs, 0);
}

TEST_F(RegistryTest, ALeftOutNullableArgumentReadsAsNull) {
  // note is left out, and 4294967295 is the largest value a U32 accepts.
  auto answer = call("echo", Json{{"name", "a"}, {"id", 4294967295U}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE((*answer)["note"].is_null());
  EXPECT_EQ((*answer)["id"], 4294967295U);
}

TEST_F(RegistryTest, AnUnknownCommandIsNotHandledAndRunsNothing) {
  // This reply fails the test if it is ever called.
  EXPECT_FALSE(registry.call("nothing_here", {}, app, runtime, [](Answer) { FAIL(); }));
  EXPECT_EQ(runs, 0);
}

TEST_F(RegistryTest, AsyncCommandsRunOffTheCallingThread) {
  auto answer = call("where", Json::object());
  ASSERT_TRUE(answer.has_value());
  // Comparing thread-id hashes stands in for comparing the threads themselves.
  EXPECT_NE(answer->get<std::size_t>(), std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

TEST_F(RegistryTest, AFailureIsTheCommandsSentence) {
  auto answer = call("refuse", Json::object());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "That did not work.");
}

TEST(ChannelNumber, ReadsOnlyTheReferenceThePageWrites) {
  EXPECT_EQ(channel_number("__CHANNEL__:7"), 7u);
  EXPECT_EQ(channel_number("__CHANNEL__:4294967295"), 4294967295u);
  // The refused forms are: no digits, a sign, a value past 32 bits, trailing text, no prefix, a
  // lowercase prefix and a leading space.
  for (const char* bad : {"__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:4294967296", "__CHANNEL__:7x",
                          "7", "__channel__:7", " __CHANNEL__:7"}) {
    EXPECT_FALSE(channel_number(bad).has_value()) << bad;
  }
}

TEST(RegistryDeath, ACommandAddedTwiceStopsTheProgram) {
  Registry registry;
  registry.add({"twice", {}, Runs::Main, [](Request&, App&) -> Answer { return nullptr; }});
  // The death test matches the sentence that add writes to standard error before aborting.
  EXPECT_DEATH(registry.add({"twice", {}, Runs::Main, [](Request&, App&) -> Answer { return nullptr; }}),
               "registered twice");
}

TEST(MakeRegistry, HoldsEveryCommandOfThisBuildOnce) {
  Registry registry = make_registry();
  // Names this build's make_registry is expected to contain.
  for (const char* name : {"open_link", "calendar_read", "calendar_save"}) {
    EXPECT_NE(registry.find(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace tarnwell
