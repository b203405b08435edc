#include "storage/database/keys/database_key.hpp"

#include <sys/stat.h>

#include <sqlite3.h>

#include "platform/crypto/random_bytes.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A database file that holds data: its status can be read and its size is not zero.
bool non_empty_database_exists(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return st.st_size != 0;
}

}  // namespace

bool DatabaseKey::is_zero() const {
  for (auto b : bytes_) {
    if (b != 0) return false;
  }
  return true;
}

Result<DatabaseKey> generate_database_key() {
  DatabaseKey key;
  if (!platform::crypto::fill_random(key.bytes())) {
    key.wipe();
    return fail(ModelError::EntropyUnavailable{});
  }
  return key;
}

std::string hex_encode_32(const DatabaseKey& key) {
  std::string text;
  text.reserve(DatabaseKey::kSize * 2);
  for (auto b : key.bytes()) {
    text.push_back(kHexDigits[b >> 4]);
    text.push_back(kHexDigits[b & 0x0F]);
  }
  return text;
}

Result<DatabaseKey> decode_hex32(std::string_view text) {
  std::array<std::uint8_t, DatabaseKey::kSize> buffer{};
  bool ok = text.size() == DatabaseKey::kSize * 2;
  for (std::size_t i = 0; ok && i < DatabaseKey::kSize; ++i) {
    int hi = hex_value(text[2 * i]);
    int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      ok = false;
      break;
    }
    buffer[i] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  if (!ok) {
    secure_wipe(buffer.data(), buffer.size());
    return invalid_value("stored workspace data key");
  }
  DatabaseKey key(buffer);
  secure_wipe(buffer.data(), buffer.size());
  return key;
}

std::string raw_key_literal(const DatabaseKey& key) {
  WipedString hex(hex_encode_32(key));
  std::string literal;
  literal.reserve(hex.text().size() + 5);
  literal += "\"x'";
  literal += hex.text();
  literal += "'\"";
  return literal;
}

std::string workspace_key_slot(const std::filesystem::path& database_path, std::string_view workspace_id) {
  if (database_path.filename() == kFirstLocalDatabaseName) return std::string(kLocalDataKeySlot);
  return std::string(kWorkspaceDataKeySlotPrefix) + std::string(workspace_id);
}

Result<DatabaseKey> load_or_create_workspace_key(const KeyCallbacks& callbacks,
                                                 const std::filesystem::path& database_path,
                                                 std::string_view workspace_id) {
  bool database_exists = non_empty_database_exists(database_path);
  std::string slot = workspace_key_slot(database_path, workspace_id);
  auto stored = callbacks.read(callbacks.context, slot);
  if (!stored) return std::unexpected(stored.error());
  if (stored->has_value()) {
    WipedString text(std::move(**stored));
    secure_wipe(**stored);
    return decode_hex32(text.text());
  }
  if (database_exists) return storage_failed();
  auto key = generate_database_key();
  if (!key) return std::unexpected(key.error());
  WipedString text(hex_encode_32(*key));
  auto written = callbacks.write(callbacks.context, slot, text.text());
  if (!written) {
    key->wipe();
    return std::unexpected(written.error());
  }
  return key;
}

Result<void> apply_database_key(Connection& connection, const DatabaseKey& key) {
  WipedString literal(raw_key_literal(key));
  WipedString statement;
  statement.text().reserve(literal.text().size() + 16);
  statement.text() += "PRAGMA key = ";
  statement.text() += literal.text();
  statement.text() += ";";
  return connection.exec(statement.text());
}

Result<void> check_cipher_build(Connection& connection) {
  auto options = connection.prepare("PRAGMA compile_options");
  if (!options) return std::unexpected(options.error());
  bool math = false;
  while (true) {
    auto row = options->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    if (options->column_text(0) == "ENABLE_MATH_FUNCTIONS") math = true;
  }
  auto version = connection.query_optional_text("PRAGMA cipher_version");
  bool cipher = version && version->has_value() && !(*version)->empty();
  if (!math || !cipher) return storage_failed();
  // The percentile functions are not built in; our own median must answer as
  // SQLite's would, or filters and charts that use it would drift. Checked on
  // a scratch connection: the database is not keyed yet, so no statement can
  // read its schema.
  auto scratch = Connection::open(":memory:");
  if (!scratch) return storage_failed();
  auto median = scratch->prepare("SELECT median(column1), median(NULL) FROM (VALUES (3), (NULL), (1), (10), (2))");
  if (!median) return storage_failed();
  auto row = median->step();
  if (!row || !*row || median->column_double(0) != 2.5 || !median->is_null(1)) return storage_failed();
  return {};
}

}  // namespace korvell::storage
