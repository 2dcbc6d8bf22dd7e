/*
 * Tests of update_download: packages refused by the signature, version or transfer checks,
 * progress messages, a stalled transfer, and a package that arrives after a newer check. After
 * each refusal the update stays undownloaded, install refuses and the old program stays in place.
 */
#include "update/commands.h"

#include <gtest/gtest.h>

#include "update/test_update.h"

namespace tarnwell {
namespace {

using namespace testing;

TEST_F(UpdateTest, APackageThatIsNotTheSignedVersionIsRefusedAndNothingIsInstalled) {
  Signer stranger(folder.path() / "stranger");
  // Shell lines appended after signing, so the served bytes no longer match the signature.
  std::string changed = std::string(new_program) + "rm -rf \"$HOME\"\n";
  std::string big(200000, 'x');
  struct Case {
    std::string why;
    std::function<void()> publish;
    std::string sentence;  // empty: any sentence of the HTTP client
  };
  // The three version cases show the trusted comment must name exactly version:1.2.0, not merely
  // start with it.
  const Case cases[] = {
      {"bytes changed after signing", [&] { publish("1.2.0", new_program, {}, nullptr, Reply{200, changed}); },
       "the update's signature does not match the package"},
      {"signed by another key", [&] { publish("1.2.0", new_program, {}, &stranger); },
       "the update was signed with another key"},
      {"a trusted comment naming another version", [&] { publish("1.2.0", new_program, "version:1.3.0"); },
       "the update's signature was not made for version 1.2.0"},
      {"a trusted comment naming no version", [&] { publish("1.2.0", new_program, "built on Tuesday"); },
       "the update's signature was not made for version 1.2.0"},
      {"a version word that only starts alike", [&] { publish("1.2.0", new_program, "version:1.2.0-rc.1"); },
       "the update's signature was not made for version 1.2.0"},
      {"a trusted comment edited after signing",
       [&] {
         std::string signature = signer.sign(new_program, "version:1.3.0");
         auto at = signature.find("version:1.3.0");
         // The replaced text is 13 characters long, so the comment now names 1.2.0 and passes the
         // version test, but no longer matches the signature made over it.
         signature.replace(at, 13, "version:1.2.0");
         Json text = {{"version", "1.2.0"}, {"url", server.url() + package_path("1.2.0")}, {"signature", signature}};
         manifest({200, text.dump()});
         site.set(package_path("1.2.0"), {200, std::string(new_program)});
       },
       "the update's trusted comment was not signed with the update key"},
      {"a download cut short", [&] { publish("1.2.0", big, {}, nullptr, Reply{200, big, true, big.size() / 2}); }, ""},
      {"a download cut short with no size announced",
       [&] { publish("1.2.0", big, {}, nullptr, Reply{200, big, false, big.size() / 2}); },
       "the update's signature does not match the package"},
      {"a package the server does not have", [&] { publish("1.2.0", new_program, {}, nullptr, Reply{404, "gone"}); },
       "the package download failed: the server answered 404"},
  };
  for (const auto& c : cases) {
    c.publish();
    expect_ok(call("update_check"));
    auto answer = download();
    ASSERT_FALSE(answer.has_value()) << c.why;
    // An empty expected sentence accepts any error: a body cut short with its size announced fails
    // in the HTTP client, while one with no size announced reaches the signature check.
    if (c.sentence.empty()) {
      EXPECT_FALSE(answer.error().empty()) << c.why;
    } else {
      EXPECT_EQ(answer.error(), c.sentence) << c.why;
    }
    // A refused package is not kept: a new check still reports downloaded false.
    EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false) << c.why;
    EXPECT_EQ(call("update_install").error(), "the update has not been downloaded") << c.why;
  }
  expect_old_program_in_place();
  // No staged copy is left, since no install began.
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(shell.restarts.load(), 0);
}

TEST_F(UpdateTest, AnUnreadableSignatureIsRefusedBeforeAnyDownload) {
  // The signature cannot be read, so download refuses before fetching the package, as the zero
  // hits show.
  Json text = {{"version", "1.2.0"}, {"url", server.url() + package_path("1.2.0")}, {"signature", "c2lnbmVk"}};
  manifest({200, text.dump()});
  expect_ok(call("update_check"));
  EXPECT_EQ(download().error(), "the update's signature is not a minisign signature");
  EXPECT_EQ(site.hits(package_path("1.2.0")), 0);
}

TEST_F(UpdateTest, ProgressHasANullTotalWhenNoSizeIsAnnouncedAndAGonePageStopsNothing) {
  std::string big(300000, 'p');
  // No size is announced, so every progress message has a null total, and the last one's done
  // equals the whole size.
  publish("1.2.0", big, {}, nullptr, Reply{200, big, false});
  expect_ok(call("update_check"));
  expect_ok(download());
  auto messages = channel->messages();
  ASSERT_GT(messages.size(), 1u);
  for (const auto& message : messages) EXPECT_EQ(Json::parse(message.data)["total"], Json(nullptr)) << message.data;
  EXPECT_EQ(Json::parse(messages.back().data)["done"], big.size());

  // Once the page is gone every message is dropped, and the download goes on.
  start_as("1.1.0");
  expect_ok(call("update_check"));
  channel->page_gone();
  // Once the page is gone each send_json fails and report drops the message, yet the download
  // still answers null and its package is kept.
  EXPECT_EQ(expect_ok(download()), Json(nullptr));
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], true);
}

TEST_F(UpdateTest, AStalledDownloadIsGivenUp) {
  auto stall = settings("1.1.0");
  // A 600 ms stall limit, shorter than the gate holds the reply, so the download gives up with its
  // own sentence.
  stall.stall_limit = std::chrono::milliseconds(600);
  start_as("1.1.0", stall);
  std::string big(10000, 's');
  publish("1.2.0", big, {}, nullptr, Reply{200, big, true, 100, {}, gate.hold()});
  expect_ok(call("update_check"));
  EXPECT_EQ(download().error(), "the package download stalled");
  gate.open();
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false);
}

TEST_F(UpdateTest, APackageDownloadedWhileACheckMovedOnIsNeitherKeptNorInstalled) {
  Reply held{200, std::string(new_program)};
  held.before = gate.hold();
  publish("1.2.0", new_program, {}, nullptr, held);
  expect_ok(call("update_check"));
  auto downloading = start_download();
  // Waits until the package request has reached the server, so the newer check below happens
  // mid-download.
  gate.wait_for_arrival();

  publish("1.3.0", "#!/bin/sh\necho 1.3.0\n");
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["version"], "1.3.0");
  gate.open();
  // keep_package refuses because the found update is now 1.3.0, so the 1.2.0 bytes are dropped.
  EXPECT_EQ(downloading.get().error(), "the update changed while it was downloading; check again");
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false);
  EXPECT_EQ(call("update_install").error(), "the update has not been downloaded");
  expect_old_program_in_place();
}

}  // namespace
}  // namespace tarnwell
