#include "storage/history/desktop_commit.hpp"


#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "model/identifier.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/snapshots/snapshot_capture.hpp"

namespace korvell::storage {

namespace {

std::atomic<std::uint64_t> commit_counter{0};

std::optional<std::string> usable_session_id(const std::optional<std::string>& id) {
  if (!id || is_blank(*id) || !model::is_valid_identifier(*id)) return std::nullopt;
  return id;
}

bool is_agent_or_mcp(const model::AttributionChannel& channel) {
  return channel.get_if<model::AttributionChannel::Agent>() != nullptr ||
         channel.get_if<model::AttributionChannel::Mcp>() != nullptr;
}

}  // namespace

Result<WriteTransaction> begin_write_transaction(Connection& connection) { return WriteTransaction::begin(connection); }

std::string format_desktop_commit_id(std::int64_t utc_ms, std::int64_t pid, std::uint64_t n) {
  return fmt::format("{}{}_{}_{:020}", kDesktopCommitPrefix, utc_ms, pid, n);
}

std::string restore_point_manifest_id(std::string_view commit_id) { return single_table_manifest_id(commit_id); }

CommitSource agent_session_attribution(const model::AttributionChannel& channel) {
  using C = model::AttributionChannel;
  if (auto* agent = channel.get_if<C::Agent>()) {
    return CommitSource{CommitSource::Kind::Agent, agent->provider_kind, usable_session_id(agent->session_id)};
  }
  if (channel.get_if<C::Mcp>()) return CommitSource{CommitSource::Kind::Mcp, {}, {}};
  if (channel.get_if<C::Api>()) return CommitSource{CommitSource::Kind::Api, {}, {}};
  if (channel.get_if<C::CloudWorker>()) return CommitSource{CommitSource::Kind::CloudWorker, {}, {}};
  return CommitSource{};
}

Result<void> capture_restore_points(WorkspaceStore& store, std::string_view workspace_id,
                                    const std::vector<std::string>& table_ids, std::string_view commit_id) {
  auto captured = capture_commit_snapshots(store, workspace_id, table_ids, commit_id);
  if (!captured) return std::unexpected(captured.error());
  return {};
}

Result<CommitRecord> record_desktop_commit(WorkspaceStore& store, ChangeSpec spec) {
  model::Attribution attribution = model::current_attribution();
  CommitSource source = (is_agent_or_mcp(attribution.channel) || spec.origin != ChangeOrigin::AgentTool)
                            ? agent_session_attribution(attribution.channel)
                            : CommitSource{CommitSource::Kind::Agent, {}, {}};
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto head = project_head_commit(store, store.workspace_id());
  if (!head) return std::unexpected(head.error());
  std::uint64_t n = commit_counter.fetch_add(1);

  CommitRecord commit;
  commit.id = format_desktop_commit_id(*now, static_cast<std::int64_t>(::getpid()), n);
  commit.parent_id = *head;
  commit.actor_id = attribution.actor;
  commit.message = std::move(spec.message);
  for (const auto& id : spec.scope.table_ids) {
    if (commit.changed_object_ids.size() == kMaxChangedObjects) break;
    commit.changed_object_ids.push_back(id);
  }
  for (const auto& id : spec.scope.field_ids) {
    if (commit.changed_object_ids.size() == kMaxChangedObjects) break;
    commit.changed_object_ids.push_back(id);
  }
  commit.kind = spec.kind;
  commit.scope = std::move(spec.scope);
  commit.summary = std::move(spec.summary);
  commit.source = std::move(source);
  commit.created_at_utc_ms = *now;

  auto built = build_commit(std::move(commit), *head);
  if (!built) return built;

  bool wants_points = spec.restore_point == RestorePoint::Take && !built->scope.table_ids.empty();
  if (wants_points && built->kind == CommitKind::ViewChanged) {
    wants_points =
        commit_durability_tier(built->kind, built->message, built->summary.counts()) == DurabilityTier::Primary;
  }
  if (!wants_points || !store.database_key()) return built;

  if (built->scope.table_ids.size() == 1) {
    auto manifest =
        capture_single_table_snapshot(store, store.workspace_id(), built->scope.table_ids.front(), built->id);
    if (!manifest) return std::unexpected(manifest.error());
    built->snapshot_ref = *manifest;
    return built;
  }
  auto tx = WriteTransaction::begin(store.connection());
  if (!tx) return std::unexpected(tx.error());
  if (auto ok = capture_restore_points(store, store.workspace_id(), built->scope.table_ids, built->id); !ok) {
    tx->rollback();
    return std::unexpected(ok.error());
  }
  if (auto ok = tx->commit(); !ok) return std::unexpected(ok.error());
  return built;
}

}  // namespace korvell::storage
