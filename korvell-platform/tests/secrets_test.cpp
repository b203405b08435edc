#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "files_temp_folder.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/read_file.hpp"
#include "platform/secrets/file_secret_store.hpp"
#include "platform/secrets/libsecret_store.hpp"
#include "platform/secrets/secret_store_factory.hpp"

namespace korvell::platform::secrets {
namespace {

namespace fs = std::filesystem;
using Kind = SecretError::Kind;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::optional<std::string> read_secret(SecretStore& store, std::string_view service, std::string_view account) {
  auto got = store.get(service, account);
  EXPECT_TRUE(got.has_value()) << got.error().message;
  if (!got || !*got) return std::nullopt;
  return std::string((*got)->as_string_view());
}

// Behaviour every backend must share; run against each available one.
void check_round_trip(SecretStore& store, const std::string& service) {
  EXPECT_EQ(read_secret(store, service, "alice"), std::nullopt);  // missing is not an error
  ASSERT_TRUE(store.set(service, "alice", "first-token"));
  ASSERT_TRUE(store.set(service, "bob", "other"));
  EXPECT_EQ(read_secret(store, service, "alice"), "first-token");
  ASSERT_TRUE(store.set(service, "alice", "second-token"));  // overwrite
  EXPECT_EQ(read_secret(store, service, "alice"), "second-token");
  EXPECT_EQ(read_secret(store, service, "bob"), "other");
  ASSERT_TRUE(store.set(service, "unicode", "p\u00E4ss w\u00F6rd \U0001F511"));
  EXPECT_EQ(read_secret(store, service, "unicode"), "p\u00E4ss w\u00F6rd \U0001F511");
  ASSERT_TRUE(store.set(service, "empty", ""));
  EXPECT_EQ(read_secret(store, service, "empty"), "");

  EXPECT_EQ(store.remove(service, "alice").value(), true);
  EXPECT_EQ(store.remove(service, "alice").value(), false);
  EXPECT_EQ(read_secret(store, service, "alice"), std::nullopt);
  EXPECT_EQ(read_secret(store, service, "bob"), "other");
  for (const char* account : {"bob", "unicode", "empty"}) EXPECT_TRUE(store.remove(service, account));
}

TEST(SecretStoreArguments, RefusedAlikeByEveryBackend) {
  test_support::TempFolder dir;
  FileSecretStore store(dir.path());
  struct Case {
    std::string service, account, secret;
  };
  const Case cases[] = {
      {"", "a", "s"},
      {"svc", "", "s"},
      {std::string("sv\0c", 4), "a", "s"},
      {"svc", "a\xFF", "s"},
      {"svc", "a", std::string("se\0cret", 7)},
      {"svc", "a", "bad \xC3"},
  };
  for (const auto& c : cases) {
    auto r = store.set(c.service, c.account, c.secret);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, Kind::invalid_argument);
  }
  EXPECT_EQ(store.get("", "a").error().kind, Kind::invalid_argument);
  EXPECT_EQ(store.remove("svc", "").error().kind, Kind::invalid_argument);
}

class FileSecretStoreTest : public ::testing::Test {
 protected:
  test_support::TempFolder dir;
};

TEST_F(FileSecretStoreTest, RoundTripOverwriteAndDelete) {
  FileSecretStore store(dir.path());
  EXPECT_EQ(store.backend_name(), "file");
  EXPECT_FALSE(store.remove("korvell", "nobody").value());  // nothing created yet
  check_round_trip(store, "korvell");
  // A second store on the same folder sees the same items.
  ASSERT_TRUE(store.set("korvell", "refresh-token", "tok"));
  FileSecretStore again(dir.path());
  EXPECT_EQ(read_secret(again, "korvell", "refresh-token"), "tok");
  // Items differ by service as well as by account.
  EXPECT_EQ(read_secret(again, "korvell-other", "refresh-token"), std::nullopt);
}

TEST_F(FileSecretStoreTest, FolderAndFileAreOwnerOnly) {
  FileSecretStore store(dir.path());
  ASSERT_TRUE(store.set("korvell", "k", "v"));
  EXPECT_EQ(mode_of(dir / "secrets"), 0700u);
  EXPECT_EQ(mode_of(store.file_path()), 0600u);

  // A folder widened by someone else is narrowed again on the next write.
  ::chmod((dir / "secrets").c_str(), 0755);
  ASSERT_TRUE(store.set("korvell", "k", "v2"));
  EXPECT_EQ(mode_of(dir / "secrets"), 0700u);
  EXPECT_EQ(mode_of(store.file_path()), 0600u);

  // The secret is not written in clear.
  auto raw = files::read_text_file(store.file_path(), 1 << 20).value();
  EXPECT_EQ(raw.find("v2"), std::string::npos);
}

TEST_F(FileSecretStoreTest, DamagedFileIsRefusedNotOverwritten) {
  FileSecretStore store(dir.path());
  ASSERT_TRUE(store.set("korvell", "keep", "precious"));
  const fs::path file = store.file_path();
  std::string good = files::read_text_file(file, 1 << 20).value();

  struct Case {
    std::string contents;
  };
  const Case cases[] = {
      {"something else 2\n"},  // unknown format
      {good + "not three fields\n"},
      {good + "a!! b c\n"},  // not base64
      {good + "YQ Yg"},      // no final newline
      {""},
  };
  for (const auto& c : cases) {
    { std::ofstream(file, std::ios::trunc | std::ios::binary) << c.contents; }
    auto got = store.get("korvell", "keep");
    ASSERT_FALSE(got.has_value()) << c.contents;
    EXPECT_EQ(got.error().kind, Kind::storage);
    EXPECT_EQ(got.error().message.find("precious"), std::string::npos);
    EXPECT_FALSE(store.set("korvell", "new", "x").has_value());
    EXPECT_EQ(files::read_text_file(file, 1 << 20).value(), c.contents);  // left as found
  }
}

TEST_F(FileSecretStoreTest, ConcurrentWritersLoseNoItems) {
  constexpr int kThreads = 8;
  constexpr int kItemsEach = 15;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      FileSecretStore store(dir.path());  // own store: own lock file handle
      for (int i = 0; i < kItemsEach; ++i) {
        auto ok = store.set("korvell", "t" + std::to_string(t) + "-" + std::to_string(i), "s" + std::to_string(i));
        EXPECT_TRUE(ok.has_value()) << ok.error().message;
      }
    });
  }
  for (auto& w : writers) w.join();
  FileSecretStore store(dir.path());
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kItemsEach; ++i) {
      EXPECT_EQ(read_secret(store, "korvell", "t" + std::to_string(t) + "-" + std::to_string(i)),
                "s" + std::to_string(i));
    }
  }
}

// Set by the test run that provides a private session bus with a keyring
// (scripts/with-secret-service): there a missing service is a fault, not a skip.
bool secret_service_required() {
  const char* value = std::getenv("KORVELL_REQUIRE_SECRET_SERVICE");
  return value != nullptr && std::string_view(value) == "1";
}

TEST(SecretStoreFactory, FallsBackToTheFileStoreOrUsesTheService) {
  test_support::TempFolder dir;
  auto store = open_secret_store(dir.path());
  ASSERT_NE(store, nullptr);
  if (secret_service_required() || LibsecretStore::connect()) {
    EXPECT_EQ(store->backend_name(), "secret-service");
  } else {
    EXPECT_EQ(store->backend_name(), "file");
  }
}

TEST(LibsecretStoreTest, RoundTripWhenAServiceIsAvailable) {
  auto store = LibsecretStore::connect();
  if (!store) {
    ASSERT_FALSE(secret_service_required()) << "no Secret Service: " << store.error().message;
    GTEST_SKIP() << "no Secret Service: " << store.error().message;
  }
  // A service name of its own so the test never touches real items.
  std::string service = "korvell-test-" + encoding::hex_encode(crypto::random_bytes(6).value());
  check_round_trip(**store, service);
}

}  // namespace
}  // namespace korvell::platform::secrets
