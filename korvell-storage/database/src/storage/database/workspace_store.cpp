#include "storage/database/workspace_store.hpp"

#include <unistd.h>

#include "platform/crypto/random_bytes.hpp"
#include "storage/database/running_runs.hpp"

namespace korvell::storage {

namespace {

std::uint64_t fresh_hash_seed() {
  std::array<std::uint8_t, 8> bytes{};
  std::uint64_t seed = 0;
  if (platform::crypto::fill_random(bytes)) {
    for (auto b : bytes) seed = (seed << 8) | b;
  }
  return seed;
}

}  // namespace

WorkspaceStore::WorkspaceStore(std::filesystem::path path, Connection connection, std::optional<DatabaseKey> key)
    : path_(std::move(path)), connection_(std::move(connection)), database_key_(std::move(key)) {
  count_memo_.borrow()->hash_seed = fresh_hash_seed();
}

WorkspaceStore::WorkspaceStore(WorkspaceStore&& o) noexcept
    : path_(std::move(o.path_)),
      workspace_id_(std::move(o.workspace_id_)),
      connection_(std::move(o.connection_)),
      count_memo_(std::move(*o.count_memo_.borrow())),
      sync_marks_(std::move(*o.sync_marks_.borrow())),
      claimed_run_ids_(std::move(o.claimed_run_ids_)),
      held_descriptor_(std::exchange(o.held_descriptor_, -1)),
      database_key_(std::move(o.database_key_)),
      served_policy_pending_(o.served_policy_pending_) {
  o.claimed_run_ids_.clear();
  if (o.database_key_) {
    o.database_key_->wipe();
    o.database_key_.reset();
  }
}

WorkspaceStore::~WorkspaceStore() {
  path_.clear();
  connection_.close();
  if (database_key_) database_key_->wipe();
  database_key_.reset();
  if (held_descriptor_ >= 0) ::close(held_descriptor_);
  held_descriptor_ = -1;
  workspace_id_.clear();
  for (const auto& id : claimed_run_ids_) release_running_run(id);
  claimed_run_ids_.clear();
}

bool WorkspaceStore::claim_run(const std::string& run_id) {
  if (!register_running_run(run_id)) return false;
  claimed_run_ids_.insert(run_id);
  return true;
}

void WorkspaceStore::release_run(const std::string& run_id) {
  if (claimed_run_ids_.erase(run_id) > 0) release_running_run(run_id);
}

}  // namespace korvell::storage
