// WorkspaceStore: the handle of one open workspace database. It owns one
// SQLCipher connection (with its statement cache), the workspace id, a copy of
// the 32-byte key, an optional held descriptor of the database file (for the
// file identity check) and a few in-memory collections that other storage
// code keeps beside the connection. Every storage operation takes a store.
//
// Thread-safety: a store is used by one thread at a time. Holders that share
// a store between tasks put it behind `WorkspaceStoreLock`.
//
// Writes: `begin_write` opens "BEGIN IMMEDIATE" unless the connection is
// already inside a transaction, in which case the write joins it; the
// returned guard rolls back what it began unless committed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "storage/database/exclusive_cell.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

// The memo of filtered record counts, owned by the count cache: counts by
// (table id, filter JSON), the total-changes value at the last clear, the byte
// size of the stored keys and the seed of its hash.
struct CountMemo {
  std::map<std::pair<std::string, std::string>, std::uint64_t> counts;
  std::int64_t cleared_at_total_changes = 0;
  std::size_t key_bytes = 0;
  std::uint64_t hash_seed = 0;
};

inline constexpr std::string_view kInMemoryPath = ":memory:";

class WorkspaceStore {
 public:
  // REQUIRES: an open connection (keyed when `key` is present).
  WorkspaceStore(std::filesystem::path path, Connection connection, std::optional<DatabaseKey> key);
  WorkspaceStore(WorkspaceStore&&) noexcept;
  WorkspaceStore& operator=(WorkspaceStore&&) = delete;
  WorkspaceStore(const WorkspaceStore&) = delete;
  WorkspaceStore& operator=(const WorkspaceStore&) = delete;
  ~WorkspaceStore();

  const std::filesystem::path& path() const { return path_; }
  const std::string& workspace_id() const { return workspace_id_; }
  Connection& connection() { return connection_; }
  const std::optional<DatabaseKey>& database_key() const { return database_key_; }
  int held_descriptor() const { return held_descriptor_; }
  bool served_policy_pending() const { return served_policy_pending_; }
  void set_served_policy_pending(bool pending) { served_policy_pending_ = pending; }

  ExclusiveCell<CountMemo>::Borrow count_memo() { return count_memo_.borrow(); }
  ExclusiveCell<std::set<std::string>>::Borrow sync_marks() { return sync_marks_.borrow(); }
  // Registers the run in the process-wide set of running runs; the store
  // releases it when dropped. False when another holder runs it already.
  bool claim_run(const std::string& run_id);
  void release_run(const std::string& run_id);
  const std::set<std::string>& claimed_run_ids() const { return claimed_run_ids_; }

  Result<WriteTransaction> begin_write() { return WriteTransaction::begin(connection_); }

  // Runs `body` (returning Result<T>) inside a write transaction and commits
  // when it succeeds.
  template <typename F>
  auto write(F&& body) -> decltype(body()) {
    auto tx = begin_write();
    if (!tx) return std::unexpected(tx.error());
    auto result = body();
    if (!result) return result;
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return result;
  }

  // Used by the openers only.
  void set_workspace_id(std::string id) { workspace_id_ = std::move(id); }
  void set_held_descriptor(int fd) { held_descriptor_ = fd; }

 private:
  std::filesystem::path path_;
  std::string workspace_id_;
  Connection connection_;
  ExclusiveCell<CountMemo> count_memo_;
  ExclusiveCell<std::set<std::string>> sync_marks_;
  std::set<std::string> claimed_run_ids_;
  int held_descriptor_ = -1;
  std::optional<DatabaseKey> database_key_;
  bool served_policy_pending_ = false;
};

// The mutex around a shared store, taken for one storage call at a time. A
// holder that ends abnormally (an exception out of its call) poisons it, and
// every later call is refused: the store may be half-way through a change.
class WorkspaceStoreLock {
 public:
  explicit WorkspaceStoreLock(WorkspaceStore store) : store_(std::move(store)) {}

  // Runs f(store) under the lock; nullopt when the lock is poisoned.
  template <typename F>
  auto with(F&& f) -> std::optional<decltype(f(std::declval<WorkspaceStore&>()))> {
    std::lock_guard guard(mutex_);
    return run_locked(std::forward<F>(f));
  }
  // As `with`, but gives up at once (nullopt) when another holder has the lock.
  template <typename F>
  auto try_with(F&& f) -> std::optional<decltype(f(std::declval<WorkspaceStore&>()))> {
    std::unique_lock guard(mutex_, std::try_to_lock);
    if (!guard.owns_lock()) return std::nullopt;
    return run_locked(std::forward<F>(f));
  }
  bool is_poisoned() const { return poisoned_; }

 private:
  template <typename F>
  auto run_locked(F&& f) -> std::optional<decltype(f(std::declval<WorkspaceStore&>()))> {
    if (poisoned_) return std::nullopt;
    try {
      return f(store_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  std::mutex mutex_;
  bool poisoned_ = false;
  WorkspaceStore store_;
};

}  // namespace korvell::storage
