/*
 * Tests of update_check: each case sets the settings, the data folder or the published manifest,
 * calls the command and compares the JSON answer or its error sentence, and some then check what
 * later download and install calls refuse.
 */
#include "update/commands.h"

#include <gtest/gtest.h>

#include "update/test_update.h"

namespace tarnwell {
namespace {

using namespace testing;

TEST_F(UpdateTest, ABuildWithoutAnEndpointIsNotEnabledAndNeverFails) {
  fs::create_directories(data());
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  publish("1.2.0", new_program);
  for (std::string key : {std::string(), std::string("not a key")}) {
    // With an empty endpoint update_check returns before find_update, so the key, valid or not, is
    // never checked and the manifest is never fetched.
    start_as("1.1.0", UpdateSettings{"", key, "1.1.0"});
    // previous is 1.0.5 because the kept copy exists and the memory names it, which kept_version
    // requires along with running as an AppImage.
    EXPECT_EQ(expect_ok(call("update_check")).dump(),
              R"({"enabled":false,"current":"1.1.0","available":null,"previous":"1.0.5"})");
  }
  EXPECT_EQ(site.hits("/updates/latest.json"), 0);
}

TEST_F(UpdateTest, NothingIsOfferedThatIsNotNewerAndAFindingOfNothingDiscardsTheSlots) {
  ready_to_install();
  const std::pair<std::string, Reply> cases[] = {
      {"204", {204, ""}},
      {"the running version", {200, R"({"version":"1.1.0","url":"https://u.example/p","signature":"S"})"}},
      {"an older one", {200, R"({"version":"1.0.9","url":"https://u.example/p","signature":"S"})"}},
      {"its own pre-release", {200, R"({"version":"1.1.0-rc.2","url":"https://u.example/p","signature":"S"})"}},
  };
  // Each finding of nothing goes through record_check and must leave no found update, so install
  // and download below answer no_update.
  for (const auto& [why, reply] : cases) {
    manifest(reply);
    EXPECT_EQ(expect_ok(call("update_check"))["available"], Json(nullptr)) << why;
  }
  EXPECT_EQ(call("update_install").error(), "no update has been found; check first");
  EXPECT_EQ(download().error(), "no update has been found; check first");
  // The same version found again must be downloaded again.
  publish("1.2.0", new_program);
  // downloaded is false: nothing from before the empty findings is reused for the same version.
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false);
}

TEST_F(UpdateTest, ACheckThatFailsAnswersItsSentence) {
  const std::pair<Reply, std::string> cases[] = {
      {{500, "{}"}, "update endpoint did not respond with a successful status code"},
      {{404, ""}, "update endpoint did not respond with a successful status code"},
      {{200, "<html>"}, "failed to deserialize update response: "},
      {{200, R"({"version":"1.2.0","platforms":{"linux-aarch64":{"url":"https://u.example/p","signature":"S"}}})"},
       "None of the fallback platforms `linux-x86_64-appimage, linux-x86_64` were found in the response `platforms` object"},
      {{200, R"({"version":"1.2.0","pub_date":"yesterday","url":"https://u.example/p","signature":"S"})"},
       "failed to deserialize update response: `pub_date` is not an RFC 3339 date and time: \"yesterday\""},
  };
  for (const auto& [reply, sentence] : cases) {
    manifest(reply);
    auto answer = call("update_check");
    ASSERT_FALSE(answer.has_value()) << reply.body;
    // starts_with, since the deserialize sentences go on with the parser's own detail.
    EXPECT_TRUE(answer.error().starts_with(sentence)) << answer.error();
  }
  // A build whose settings cannot be trusted refuses before it asks anyone.
  start_as("1.1.0", UpdateSettings{"http://updates.example.org/updates/latest.json", signer.public_key(), "1.1.0"});
  EXPECT_EQ(call("update_check").error(),
            "the update endpoint must use https: http://updates.example.org/updates/latest.json");
  // A three-character key is refused before the endpoint is asked.
  start_as("1.1.0", UpdateSettings{server.url() + "/updates/latest.json", "RWQ", "1.1.0"});
  EXPECT_EQ(call("update_check").error(), "the update key is not a minisign public key");
}

TEST_F(UpdateTest, NotesAreGivenUnchangedOrAsNullWhenBlank) {
  const std::pair<Json, Json> cases[] = {
      {" Fixes.\n", " Fixes.\n"}, {"", nullptr}, {" \n\t\u00a0", nullptr}, {nullptr, nullptr}};
  for (const auto& [notes, expected] : cases) {
    Json text = {{"version", "1.2.0"}, {"notes", notes}, {"url", "https://u.example/p"}, {"signature", "S"}};
    manifest({200, text.dump()});
    auto available = expect_ok(call("update_check"))["available"];
    EXPECT_EQ(available["notes"], expected) << notes;
    // No pub_date is published, so date is null in every case.
    EXPECT_EQ(available["date"], Json(nullptr));
  }
}

}  // namespace
}  // namespace tarnwell
