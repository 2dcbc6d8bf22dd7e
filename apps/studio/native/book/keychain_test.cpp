// The key store against a real desktop secret store, and without a usable
// one. Each suite needs its own surroundings, which tests/native/keychain.sh
// sets up: a session bus with an unlocked store (RealSecretService), no
// session bus at all (NoSecretService), a store that refuses to keep
// anything (RefusingSecretService) and a bus on which this test plays a
// store that never answers (HungSecretService).

#include "book/keychain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <gio/gio.h>

#include "book/work.h"
#include "book/shelf.h"
#include "station/stations.h"
#include "update/updates.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view missing = "the station's key is not in the keychain: ";

// What the desktop's own command-line tool finds under this address, so
// that the entries are checked by something other than the code under test.
std::optional<std::string> looked_up(const std::string& account) {
  std::string command = "secret-tool lookup service tarnwell-studio account '" + account + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  int status = ::pclose(pipe);
  if (status != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool allow_all(std::string_view) { return true; }

class BookFixture : public testing::Test {
 protected:
  ~BookFixture() override { fs::remove_all(dir); }

  static fs::path make_temporary_folder() {
    std::string pattern = (fs::temp_directory_path() / "keychain-test-XXXXXX").string();
    return ::mkdtemp(pattern.data());
  }

  // keep() through a Shelf over the given store: where the key went.
  Result<KeptStation> keep(KeyStore& keys, std::string_view address, std::string_view key) {
    BookFolder held = BookFolder::hold(dir / "book");
    return Shelf(held, keys, allow_all).keep(address, key);
  }

  Result<std::string> key_of(KeyStore& keys, const Station& station) {
    BookFolder held = BookFolder::hold(dir / "book");
    return Shelf(held, keys, allow_all).key_of(station);
  }

  Result<Left> sign_out(KeyStore& keys, std::string_view id) {
    BookFolder held = BookFolder::hold(dir / "book");
    return Shelf(held, keys, allow_all).sign_out(id);
  }

  // Without a usable store the key goes to its file, and nothing fails for it.
  void falls_back_to_the_key_file(Keychain& keychain) {
    auto kept = keep(keychain, "https://station.example.org", "tw_file");
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->station.kept, Kept::File);
    EXPECT_EQ(key_of(keychain, kept->station), "tw_file");
    auto left = sign_out(keychain, "s1");
    ASSERT_TRUE(left) << left.error();
    ASSERT_TRUE(left->held);
    EXPECT_EQ(left->held->key, "tw_file");
    EXPECT_FALSE(fs::exists(dir / "book" / "keys" / "s1.key"));
  }

  fs::path dir = make_temporary_folder();
};

using RealSecretService = BookFixture;

TEST_F(RealSecretService, KeepsReadsAndForgetsAKey) {
  const std::string address = "https://station.example.org";
  Keychain keychain;
  ASSERT_TRUE(keychain.set(address, "tw_first"));
  EXPECT_EQ(looked_up(address), "tw_first");
  EXPECT_EQ(keychain.get(address), "tw_first");

  ASSERT_TRUE(keychain.set(address, "tw_second"));
  EXPECT_EQ(looked_up(address), "tw_second");

  keychain.erase(address);
  EXPECT_EQ(looked_up(address), std::nullopt);
  auto gone = keychain.get(address);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with(missing)) << gone.error();
  // Forgetting what is not there is not a failure.
  keychain.erase(address);
}

TEST_F(RealSecretService, TheAccountIsTheAddressExactly) {
  Keychain keychain;
  ASSERT_TRUE(keychain.set("https://Station.example.org", "upper"));
  ASSERT_TRUE(keychain.set("https://station.example.org", "lower"));
  EXPECT_EQ(looked_up("https://Station.example.org"), "upper");
  EXPECT_EQ(keychain.get("https://station.example.org"), "lower");
  keychain.erase("https://Station.example.org");
  keychain.erase("https://station.example.org");
}

TEST_F(RealSecretService, AKeyThatDoesNotReadBackTheSameIsRefused) {
  Keychain keychain;
  // The store takes text up to the first NUL byte, so the read-back differs.
  EXPECT_FALSE(keychain.set("https://nul.example.org", std::string_view("tw_a\0b", 6)));
  keychain.erase("https://nul.example.org");
}

TEST_F(RealSecretService, TheShelfKeepsKeysInTheStoreAndNotOnDisk) {
  Keychain keychain;
  auto kept = keep(keychain, "http://127.1:8080", "tw_shelf");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->station.kept, Kept::Keychain);
  EXPECT_FALSE(fs::exists(dir / "book" / "keys"));
  EXPECT_EQ(looked_up("http://127.1:8080"), "tw_shelf");
  EXPECT_EQ(key_of(keychain, kept->station), "tw_shelf");

  auto left = sign_out(keychain, "s1");
  ASSERT_TRUE(left) << left.error();
  ASSERT_TRUE(left->held);
  EXPECT_EQ(left->held->key, "tw_shelf");
  EXPECT_EQ(looked_up("http://127.1:8080"), std::nullopt);
}

class FolderShell : public Shell {
 public:
  explicit FolderShell(fs::path config) : config_(std::move(config)) {}
  void set_title(std::string_view) override {}
  fs::path config_dir() const override { return config_; }
  fs::path data_dir() const override { return {}; }
  void restart() override {}

 private:
  fs::path config_;
};

// As the app uses the store: every piece of book work on a thread of its own.
TEST_F(RealSecretService, KeysKeptOnOneBookThreadAreReadOnTheNext) {
  Stations stations;
  Updates updates;
  FolderShell shell(dir / "config");
  App app{stations, updates, shell};
  auto saved = save(app, "https://threads.example.org", "tw_threads");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->kept, Kept::Keychain);
  for (int i = 0; i < 3; ++i) {
    auto found = read_current_and_key(app);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->key, "tw_threads");
  }
  auto left = with_shelf(app, [](Shelf& shelf) { return shelf.sign_out("s1"); });
  ASSERT_TRUE(left) << left.error();
  EXPECT_EQ(left->held->key, "tw_threads");
  EXPECT_EQ(looked_up("https://threads.example.org"), std::nullopt);
}

using NoSecretService = BookFixture;

TEST_F(NoSecretService, EveryCallFailsAtOnceWithTheStoresReason) {
  Keychain keychain;
  auto started = Clock::now();
  EXPECT_FALSE(keychain.set("https://station.example.org", "k"));
  auto got = keychain.get("https://station.example.org");
  keychain.erase("https://station.example.org");
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().starts_with(missing)) << got.error();
  EXPECT_GT(got.error().size(), missing.size());
}

TEST_F(NoSecretService, KeepFallsBackToTheKeyFile) {
  Keychain keychain;
  falls_back_to_the_key_file(keychain);
}

using RefusingSecretService = BookFixture;

TEST_F(RefusingSecretService, KeepFallsBackToTheKeyFile) {
  Keychain keychain;
  EXPECT_FALSE(keychain.set("https://other.example.org", "k"));
  falls_back_to_the_key_file(keychain);
}

// Owns the Secret Service's name on the session bus and drops every call
// made to it, as a store that has hung would.
class SilentStore {
 public:
  SilentStore() {
    GError* error = nullptr;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    connection_ = g_dbus_connection_new_for_address_sync(
        address ? address : "", static_cast<GDBusConnectionFlags>(
                                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) {
      failure_ = error->message;
      g_error_free(error);
      return;
    }
    g_dbus_connection_add_filter(connection_, drop_calls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
      failure_ = error->message;
      g_error_free(error);
      return;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1) failure_ = "the name of the Secret Service is taken";
  }
  ~SilentStore() {
    if (connection_) g_object_unref(connection_);
  }
  const std::string& failure() const { return failure_; }

 private:
  static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                  gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      g_object_unref(message);
      return nullptr;
    }
    return message;
  }

  GDBusConnection* connection_ = nullptr;
  std::string failure_;
};

using HungSecretService = BookFixture;

TEST_F(HungSecretService, TheTimeLimitEndsTheWaitAndTheRestOfTheWorkGoesOnWithout) {
  SilentStore silent;
  ASSERT_EQ(silent.failure(), "");
  Keychain keychain(std::chrono::milliseconds(300));

  auto started = Clock::now();
  EXPECT_FALSE(keychain.set("https://station.example.org", "k"));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));

  // Having given up once, the same piece of work does not wait again.
  started = Clock::now();
  auto got = keychain.get("https://station.example.org");
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(100));
  EXPECT_EQ(got.error(), std::string(missing) + "the keychain did not answer in time");
}

TEST_F(HungSecretService, KeepFallsBackToTheKeyFileInTime) {
  SilentStore silent;
  ASSERT_EQ(silent.failure(), "");
  Keychain keychain(std::chrono::milliseconds(300));
  auto started = Clock::now();
  falls_back_to_the_key_file(keychain);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
}  // namespace tarnwell
