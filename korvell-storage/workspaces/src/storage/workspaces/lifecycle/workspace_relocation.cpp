#include "storage/workspaces/lifecycle/workspace_relocation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/database/files/durable_files.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/files/guarded_files.hpp"
#include "storage/database/migrations/plaintext_migration.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/history/sync/workspace_rows.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/workspaces/cloud/registry_cloud_bindings.hpp"
#include "storage/workspaces/lifecycle/database_lifecycle.hpp"

namespace korvell::storage {

namespace {

struct SourceFacts {
  std::string workspace_id;
  std::optional<std::string> head;
  std::size_t tables = 0;
};

Result<SourceFacts> read_facts(WorkspaceStore& store) {
  SourceFacts facts{store.workspace_id(), std::nullopt, 0};
  auto head = project_head_commit(store, facts.workspace_id);
  if (!head) return std::unexpected(head.error());
  facts.head = *head;
  auto tables = load_workspace_tables(store, facts.workspace_id);
  if (!tables) return std::unexpected(tables.error());
  facts.tables = tables->size();
  return facts;
}

Result<void> unlink_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return storage_failed();
  return {};
}

bool exists_no_follow(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The workspace slot ends up holding the source's key, or nothing changes.
Result<DatabaseKey> copy_key_to_workspace_slot(const KeyCallbacks& callbacks, std::string_view workspace_id) {
  if (!callbacks.read || !callbacks.write) return storage_failed();
  auto source_text = callbacks.read(callbacks.context, kLocalDataKeySlot);
  if (!source_text) return std::unexpected(source_text.error());
  if (!source_text->has_value()) return storage_failed();
  WipedString held(std::move(**source_text));
  auto key = decode_hex32(held.text());
  if (!key) return std::unexpected(key.error());
  const std::string slot = std::string(kWorkspaceDataKeySlotPrefix) + std::string(workspace_id);
  auto existing = callbacks.read(callbacks.context, slot);
  if (!existing) return std::unexpected(existing.error());
  if (existing->has_value()) {
    WipedString stored(std::move(**existing));
    auto same = key_text_matches(*key, stored.text());
    if (!same) return std::unexpected(same.error());
    if (!*same) return storage_failed();
    return key;
  }
  WipedString text(hex_encode_32(*key));
  if (auto r = callbacks.write(callbacks.context, slot, text.text()); !r) return std::unexpected(r.error());
  auto back = callbacks.read(callbacks.context, slot);
  if (!back) return std::unexpected(back.error());
  if (!back->has_value()) return storage_failed();
  WipedString read_back(std::move(**back));
  auto same = key_text_matches(*key, read_back.text());
  if (!same) return std::unexpected(same.error());
  if (!*same) return storage_failed();
  return key;
}

}  // namespace

Result<bool> key_text_matches(const DatabaseKey& key, std::string_view text) {
  auto decoded = decode_hex32(text);
  if (!decoded) return std::unexpected(decoded.error());
  return *decoded == key;
}

Result<void> restrict_database_permissions(const std::filesystem::path& path) {
  if (!path.has_parent_path() || !path.parent_path().has_parent_path()) return storage_failed();
  const auto projects = path.parent_path();
  const auto data = projects.parent_path();
  const std::pair<const std::filesystem::path*, mode_t> steps[] = {{&data, 0700}, {&projects, 0700}, {&path, 0600}};
  for (const auto& [item, mode] : steps) {
    struct stat st {};
    if (::lstat(item->c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return storage_failed();
    if ((st.st_mode & 0077) != 0 && ::chmod(item->c_str(), mode) != 0) return storage_failed();
  }
  return {};
}

Result<void> retire_local_database(const std::filesystem::path& source) {
  auto candidate = replace_last_extension(source, "sqlite3.migrated");
  for (unsigned n = 1; exists_no_follow(candidate); ++n) {
    candidate = replace_last_extension(source, "sqlite3.migrated." + std::to_string(n));
  }
  if (::rename(source.c_str(), candidate.c_str()) != 0) return storage_failed();
  return {};
}

std::vector<std::filesystem::path> list_migrated_copies(WorkspaceStore& store, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return out;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    if (!name.starts_with(kRetiredCopyPrefix)) continue;
    if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with(kOpenCounterSuffix) ||
        name.ends_with(kMigrationLockSuffix)) {
      continue;
    }
    if (is_same_workspace_file(store, it->path())) out.push_back(it->path());
  }
  return out;
}

Result<WorkspaceEntry> relocate_workspace_database(const std::filesystem::path& data_folder,
                                                   const KeyCallbacks& callbacks, std::string_view workspace_id,
                                                   const RelocationInterrupt& interrupt) {
  auto stop = [&](RelocationStep step) { return interrupt && interrupt(step); };
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  const WorkspaceEntry* found = find_workspace_entry(registry->workspaces, workspace_id);
  if (found == nullptr) return invalid_value("workspace not registered");
  const WorkspaceEntry entry = *found;
  const auto projects = data_folder / kProjectsFolderName;
  const auto source = projects / kFirstLocalDatabaseName;
  const auto target = canonical_database_path(data_folder, workspace_id);
  const auto staging = path_with_suffix(target, kRelocatingExtension);

  if (entry.path.filename() != kFirstLocalDatabaseName) {
    if (entry.path != target) return entry;
    // A run that switched the registry but did not retire the source.
    for (const auto& e : registry->workspaces) {
      if (e.path == source) return entry;
    }
    if (exists_no_follow(source)) {
      if (auto r = retire_local_database(source); !r) return std::unexpected(r.error());
    }
    return entry;
  }

  auto key = copy_key_to_workspace_slot(callbacks, workspace_id);
  if (!key) return std::unexpected(key.error());
  if (stop(RelocationStep::KeySlotWritten)) return storage_failed();
  if (auto r = restrict_database_permissions(source); !r) return std::unexpected(r.error());
  for (const auto& stale : {staging, target, path_with_suffix(target, "-wal"), path_with_suffix(target, "-shm")}) {
    if (auto r = unlink_if_present(stale); !r) return std::unexpected(r.error());
  }
  if (stop(RelocationStep::StaleFilesRemoved)) return storage_failed();

  DatabaseKey source_key = *key;
  auto first = open_workspace_database(source, source_key);
  if (!first) return std::unexpected(first.error());
  auto facts = read_facts(*first);
  if (!facts) return std::unexpected(facts.error());
  if (auto r = copy_database_file(*first, staging); !r) return std::unexpected(r.error());
  if (stop(RelocationStep::Copied)) return storage_failed();
  if (::rename(staging.c_str(), target.c_str()) != 0) return storage_failed();
  if (auto r = sync_parent_folder(target); !r) return storage_failed();
  if (stop(RelocationStep::Renamed)) return storage_failed();
  {
    DatabaseKey target_key = *key;
    auto second = open_workspace_database(target, target_key);
    if (!second) return std::unexpected(second.error());
    auto copied = read_facts(*second);
    if (!copied) return std::unexpected(copied.error());
    if (copied->workspace_id != facts->workspace_id || copied->head != facts->head || copied->tables != facts->tables) {
      return storage_failed();
    }
  }
  key->wipe();
  if (stop(RelocationStep::Verified)) return storage_failed();

  WorkspaceEntry saved;
  {
    // The source's write lock keeps commits out while the registry switches.
    auto tx = first->begin_write();
    if (!tx) return storage_failed();
    auto head = project_head_commit(*first, facts->workspace_id);
    if (!head) return std::unexpected(head.error());
    if (*head != facts->head) return storage_failed();
    auto current = read_workspace_registry(data_folder);
    if (!current) return std::unexpected(current.error());
    auto pointed = entry_with_project_path(*current, data_folder, workspace_id);
    if (!pointed) return std::unexpected(pointed.error());
    auto& [copy, index] = *pointed;
    saved = copy.workspaces[index];
    if (saved.path != current->workspaces[index].path) {
      if (auto r = save_workspace_registry(copy, data_folder); !r) return std::unexpected(r.error());
    }
    if (auto r = tx->commit(); !r) return storage_failed();
  }
  if (stop(RelocationStep::RegistrySaved)) return storage_failed();
  { WorkspaceStore closed = std::move(*first); }
  if (auto r = retire_local_database(source); !r) return std::unexpected(r.error());
  if (stop(RelocationStep::Retired)) return storage_failed();
  return saved;
}

}  // namespace korvell::storage
