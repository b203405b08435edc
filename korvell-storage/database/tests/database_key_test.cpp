#include "storage/database/keys/database_key.hpp"

#include <gtest/gtest.h>

#include "platform/secrets/file_secret_store.hpp"
#include "storage/database/keys/secret_store_keys.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class DatabaseKeyTest : public ::testing::Test {
 protected:
  std::filesystem::path db(const std::string& name = "ws_1.sqlite3") const { return dir.path() / "projects" / name; }
  std::optional<std::string> slot_text(const std::string& slot) {
    auto v = callbacks.read(1, slot);
    return v ? *v : std::nullopt;
  }

  TempFolder dir;
  platform::secrets::FileSecretStore secrets{dir.path() / "secrets-home"};
  KeyCallbacks callbacks = secret_store_key_callbacks(secrets);
};

TEST_F(DatabaseKeyTest, NewKeyIsStoredAndReadBack) {
  auto first = load_or_create_workspace_key(callbacks, db(), "ws_1");
  ASSERT_TRUE(first.has_value()) << first.error().message();
  auto text = slot_text("workspace-data-key-v1.ws_1");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 64u);
  EXPECT_EQ(text->find_first_not_of("0123456789abcdef"), std::string::npos);
  auto second = load_or_create_workspace_key(callbacks, db(), "ws_1");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, *first);

  std::string upper = *text;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(callbacks.write(1, "workspace-data-key-v1.ws_1", upper));
  EXPECT_EQ(load_or_create_workspace_key(callbacks, db(), "ws_1").value(), *first);
}

TEST_F(DatabaseKeyTest, MalformedSlotIsRefusedAndKept) {
  for (std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"}) {
    ASSERT_TRUE(callbacks.write(1, "workspace-data-key-v1.ws_1", bad));
    auto key = load_or_create_workspace_key(callbacks, db(), "ws_1");
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().message(), "invalid stored workspace data key");
    EXPECT_EQ(slot_text("workspace-data-key-v1.ws_1"), bad);
  }
}

TEST_F(DatabaseKeyTest, EmptySlotBesideExistingData) {
  std::filesystem::create_directories(db().parent_path());
  write_file(db(), "");
  EXPECT_TRUE(load_or_create_workspace_key(callbacks, db(), "ws_1").has_value());

  write_file(db("ws_2.sqlite3"), std::string(4096, '\x01'));
  auto refused = load_or_create_workspace_key(callbacks, db("ws_2.sqlite3"), "ws_2");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_FALSE(slot_text("workspace-data-key-v1.ws_2").has_value());
}

TEST_F(DatabaseKeyTest, FailingWriteReturnsItsError) {
  KeyCallbacks failing = callbacks;
  failing.write = [](std::uint64_t, std::string_view, std::string_view) -> Result<void> {
    return fail(ModelError::AuthorizationRevoked{});
  };
  auto key = load_or_create_workspace_key(failing, db(), "ws_1");
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().kind(), ModelError::Kind::AuthorizationRevoked);
}

TEST_F(DatabaseKeyTest, SlotNames) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/d/projects/local.sqlite3", "local-data-key-v1"},
      {"/d/projects/my-local.sqlite3", "workspace-data-key-v1.ws_9"},
      {"/d/projects/local.sqlite3.bak", "workspace-data-key-v1.ws_9"},
      {"/d/projects/ws_9.sqlite3", "workspace-data-key-v1.ws_9"},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace_key_slot(c.path, "ws_9"), c.expected) << c.path;
}

TEST_F(DatabaseKeyTest, KeyLiteralIsTheRawKeyForm) {
  DatabaseKey key = test_key(3);
  std::string literal = raw_key_literal(key);
  EXPECT_EQ(literal.size(), 69u);
  EXPECT_TRUE(literal.starts_with("\"x'"));
  EXPECT_TRUE(literal.ends_with("'\""));
  EXPECT_EQ(decode_hex32(literal.substr(3, 64)).value(), key);
}

TEST(CipherBuild, OurSqlCipherPasses) {
  auto c = Connection::open(":memory:");
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(check_cipher_build(*c).has_value());
}

TEST(CipherBuild, MedianGivesSqliteResults) {
  auto c = Connection::open(":memory:");
  struct Case {
    const char* values;
    const char* expected;
  };
  const Case cases[] = {
      {"(1)", "1.0"},       {"(3), (1), (2)", "2.0"}, {"(4), (1), (3), (2)", "2.5"}, {"(NULL), (5), (NULL)", "5.0"},
      {"(NULL)", "<null>"}, {"('7'), (1)", "4.0"},
  };
  for (const auto& k : cases) {
    auto v = c->query_optional_text(std::string("SELECT median(column1) FROM (VALUES ") + k.values + ")");
    ASSERT_TRUE(v.has_value()) << k.values;
    EXPECT_EQ(v->value_or("<null>"), k.expected) << k.values;
  }
  EXPECT_FALSE(c->query_optional_text("SELECT median(column1) FROM (VALUES ('abc'))").has_value());
  auto window = c->query_optional_text(
      "SELECT group_concat(m, ',') FROM (SELECT median(column1) OVER (ORDER BY column1 ROWS 1 PRECEDING) AS m "
      "FROM (VALUES (1), (3), (5)))");
  EXPECT_EQ(window.value().value_or(""), "1.0,2.0,4.0");
}

}  // namespace
}  // namespace korvell::storage
