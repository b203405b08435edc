#include "storage/database/migrations/schema_migrations.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/migrations/commit_derived_data.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::string_view kManifestFile = "manifest.json";
constexpr std::uint32_t kFirstManifestVersion = kBaselineSchemaVersion + 1;
constexpr std::uint32_t kShortIdVersion = 20;
constexpr std::uint32_t kCommitListVersion = 27;
constexpr std::uint32_t kSubjectRepairVersion = 32;
constexpr std::uint32_t kApprovalKindVersion = 51;

const EmbeddedFile* find_file(std::span<const EmbeddedFile> folder, std::string_view path) {
  for (const auto& f : folder) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

std::optional<std::vector<ManifestEntry>> parse_manifest(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<ManifestEntry> entries;
  for (const auto& item : value->as_array()) {
    const auto* object = item.if_object();
    if (object == nullptr) return std::nullopt;
    const auto* version = object->find("version");
    const auto* name = object->find("name");
    const auto* file = object->find("file");
    const auto* checksum = object->find("checksum");
    if (version == nullptr || !version->is_number() || name == nullptr || !name->is_string() || file == nullptr ||
        !file->is_string() || checksum == nullptr || !checksum->is_string()) {
      return std::nullopt;
    }
    auto v = version->as_number().as_u64();
    if (!v || *v > UINT32_MAX) return std::nullopt;
    entries.push_back(
        ManifestEntry{static_cast<std::uint32_t>(*v), name->as_string(), file->as_string(), checksum->as_string()});
  }
  return entries;
}

Result<bool> column_exists(Connection& connection, std::string_view table, std::string_view column) {
  auto probe =
      connection.prepare(fmt::format("SELECT EXISTS(SELECT 1 FROM pragma_table_info('{}') WHERE name = ?1)", table));
  if (!probe) return std::unexpected(probe.error());
  if (!probe->bind(1, column)) return storage_failed();
  auto row = probe->step();
  if (!row || !*row) return storage_failed();
  return probe->column_int64(0) != 0;
}

// Columns that older builds could leave out; repaired inside the transaction
// of the step that needs them.
Result<std::string> column_repairs(Connection& connection, std::uint32_t version) {
  std::string repairs;
  if (version == kSubjectRepairVersion) {
    auto has = column_exists(connection, "cloud_list_import_mirrors", "subject_id");
    if (!has) return std::unexpected(has.error());
    if (!*has) {
      repairs +=
          "ALTER TABLE cloud_list_import_mirrors ADD COLUMN subject_id TEXT NOT NULL DEFAULT 'legacy_unbound';\n";
    }
  }
  if (version == kApprovalKindVersion) {
    static constexpr std::pair<std::string_view, std::string_view> kColumns[] = {
        {"kind", "kind TEXT NOT NULL DEFAULT 'agent_request'"},
        {"preview_fingerprint", "preview_fingerprint TEXT"},
    };
    for (const auto& [name, definition] : kColumns) {
      auto has = column_exists(connection, "agent_approval_requests", name);
      if (!has) return std::unexpected(has.error());
      if (!*has) repairs += fmt::format("ALTER TABLE agent_approval_requests ADD COLUMN {};\n", definition);
    }
  }
  return repairs;
}

Result<void> expect_version(Connection& connection, std::uint32_t expected) {
  auto got = read_schema_version(connection);
  if (!got) return std::unexpected(got.error());
  if (*got != expected) return fail(ModelError::InvalidSchemaVersion{expected, *got});
  return {};
}

Result<void> run_manifest_step(Connection& connection, const LoadedMigration& step) {
  auto repairs = column_repairs(connection, step.version);
  if (!repairs) return std::unexpected(repairs.error());
  if (auto off = connection.exec("PRAGMA foreign_keys=OFF;"); !off) return off;
  std::string batch = "BEGIN;\n";
  batch += *repairs;
  batch += "\n";
  batch += step.sql;
  batch += fmt::format("\n;\nPRAGMA user_version = {};\nCOMMIT;", step.version);
  auto ran = connection.exec(batch);
  auto on = connection.exec("PRAGMA foreign_keys=ON;");
  if (!ran) return ran;  // the open transaction is rolled back when the connection closes
  if (!on) return on;
  if (auto fk = check_foreign_keys(connection); !fk) return fk;
  if (auto v = expect_version(connection, step.version); !v) return v;
  if (step.version == kShortIdVersion) {
    if (auto r = backfill_commit_short_ids(connection); !r) return r;
  }
  return check_foreign_keys(connection);
}

}  // namespace

Result<std::vector<LoadedMigration>> load_migration_manifest(std::span<const EmbeddedFile> folder) {
  const EmbeddedFile* manifest = find_file(folder, kManifestFile);
  if (manifest == nullptr || !platform::unicode::is_valid_utf8(manifest->bytes)) {
    return invalid_value("migration manifest");
  }
  auto entries = parse_manifest(manifest->bytes);
  if (!entries) return invalid_value("migration manifest");
  std::vector<LoadedMigration> steps;
  std::uint32_t expected = kFirstManifestVersion;
  for (const auto& entry : *entries) {
    if (entry.version != expected) return fail(ModelError::InvalidSchemaVersion{expected, entry.version});
    if (entry.name.empty()) return invalid_value("migration name");
    const EmbeddedFile* file = find_file(folder, entry.file);
    if (file == nullptr) return invalid_value("migration file");
    auto digest = platform::crypto::sha256(platform::as_bytes(file->bytes));
    if (platform::encoding::hex_encode(digest) != platform::unicode::ascii_lower(entry.checksum)) {
      return invalid_value("migration checksum");
    }
    if (!platform::unicode::is_valid_utf8(file->bytes)) return invalid_value("migration file");
    steps.push_back(LoadedMigration{entry.name, std::string(file->bytes), entry.version});
    ++expected;
  }
  return steps;
}

Result<std::vector<LoadedMigration>> load_migration_manifest() {
  return load_migration_manifest(embedded_migration_files());
}

std::uint32_t latest_version_of(const std::vector<LoadedMigration>& steps) {
  return steps.empty() ? kBaselineSchemaVersion : steps.back().version;
}

Result<std::uint32_t> latest_schema_version() {
  auto steps = load_migration_manifest();
  if (!steps) return std::unexpected(steps.error());
  return latest_version_of(*steps);
}

Result<std::uint32_t> read_schema_version(Connection& connection) {
  auto stmt = connection.prepare("PRAGMA user_version");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row || !*row || stmt->column_type(0) != SQLITE_INTEGER) return storage_failed();
  std::int64_t v = stmt->column_int64(0);
  if (v < 0 || v > static_cast<std::int64_t>(UINT32_MAX)) return storage_failed();
  return static_cast<std::uint32_t>(v);
}

Result<void> check_foreign_keys(Connection& connection) {
  auto stmt = connection.prepare("PRAGMA foreign_key_check");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row || *row) return storage_failed();
  return {};
}

Result<void> run_schema_migrations(Connection& connection, std::uint32_t current,
                                   const std::vector<LoadedMigration>& steps) {
  std::uint32_t latest = latest_version_of(steps);
  if (current > latest) return fail(ModelError::SchemaTooNew{current, latest});
  const std::uint32_t start = current;
  std::uint32_t running = current;

  for (const auto& step : baseline_migrations()) {
    if (step.version <= running) continue;
    if (auto r = connection.exec(step.sql); !r) return r;
    if (auto v = expect_version(connection, step.version); !v) return v;
    if (step.version == 4 || step.version == 9) {
      if (auto fk = check_foreign_keys(connection); !fk) return fk;
    }
    running = step.version;
  }
  for (const auto& step : steps) {
    if (step.version <= running) continue;
    if (auto r = run_manifest_step(connection, step); !r) return r;
    running = step.version;
  }
  if (start <= kBaselineSchemaVersion && running > kBaselineSchemaVersion) {
    if (auto r = connection.exec("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;"); !r) return r;
  }
  if (running >= kShortIdVersion) {
    if (auto r = backfill_commit_short_ids(connection); !r) return r;
  }
  if (running >= kCommitListVersion) {
    if (auto r = rebuild_commit_list_metadata(connection); !r) return r;
  }
  if (running == latest) {
    if (auto r = connection.exec("PRAGMA optimize;"); !r) return r;
  }
  return {};
}

Result<void> run_schema_migrations(WorkspaceStore& store, std::uint32_t current) {
  auto steps = load_migration_manifest();
  if (!steps) return std::unexpected(steps.error());
  return run_schema_migrations(store.connection(), current, *steps);
}

}  // namespace korvell::storage
