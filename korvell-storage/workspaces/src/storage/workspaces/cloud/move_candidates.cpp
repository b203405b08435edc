#include "storage/workspaces/cloud/move_candidates.hpp"

#include <sys/stat.h>

#include "platform/unicode/ascii_case.hpp"

namespace korvell::storage {

namespace {

using platform::unicode::ascii_iequal;

}  // namespace

std::string pick_default_workspace_name(const std::vector<WorkspaceEntry>& entries,
                                        const std::optional<std::string>& subject) {
  const std::string base(kDefaultWorkspaceName);
  for (std::size_t i = 1; i <= entries.size() + 1; ++i) {
    const std::string candidate = i == 1 ? base : base + " " + std::to_string(i);
    bool taken = false;
    for (const auto& e : entries) {
      if (e.owner_subject == subject && ascii_iequal(e.name, candidate)) {
        taken = true;
        break;
      }
    }
    if (!taken) return candidate;
  }
  return base;  // unreachable: at most n of the n + 1 names are taken
}

Result<std::optional<WorkspaceSummary>> summarize_cloud_copy(const std::filesystem::path& data_folder,
                                                             const KeyCallbacks& callbacks,
                                                             std::string_view cloud_workspace_id) {
  auto found = find_cloud_copy(data_folder, cloud_workspace_id);
  if (!found) return std::unexpected(found.error());
  if (!found->has_value()) return std::optional<WorkspaceSummary>();
  auto registry = read_workspace_registry(data_folder);
  if (!registry) return std::unexpected(registry.error());
  for (const auto& e : registry->workspaces) {
    if (e.id != **found) continue;
    auto summary = summarize_workspace(callbacks, e);
    if (!summary) return std::unexpected(summary.error());
    return std::optional<WorkspaceSummary>(std::move(*summary));
  }
  return invalid_value("workspace not registered");
}

Result<MoveCandidates> choose_workspace_to_move(const std::filesystem::path& data_folder, const KeyCallbacks& callbacks,
                                                const std::optional<std::string>& chosen_id,
                                                const std::optional<std::string>& subject) {
  struct stat st {};
  if (::stat((data_folder / kRegistryFileName).c_str(), &st) != 0) {
    if (chosen_id) return invalid_value("the chosen workspace cannot move");
    return MoveCandidates{MoveCandidates::None{}};
  }
  auto listed = list_registered_workspaces(data_folder);
  if (!listed) return std::unexpected(listed.error());
  std::vector<WorkspaceEntry> candidates;
  for (const auto& e : *listed) {
    if (is_listed_local_workspace(e, subject)) candidates.push_back(e);
  }
  if (chosen_id) {
    for (const auto& e : candidates) {
      if (e.id != *chosen_id) continue;
      auto summary = summarize_workspace(callbacks, e);
      if (!summary) return std::unexpected(summary.error());
      return MoveCandidates{MoveCandidates::One{std::move(*summary)}};
    }
    return invalid_value("the chosen workspace cannot move");
  }
  if (candidates.empty()) return MoveCandidates{MoveCandidates::None{}};
  if (candidates.size() == 1) {
    auto summary = summarize_workspace(callbacks, candidates.front());
    if (!summary) return std::unexpected(summary.error());
    return MoveCandidates{MoveCandidates::One{std::move(*summary)}};
  }
  std::vector<WorkspaceSummary> summaries;
  std::optional<ModelError> first_error;
  for (const auto& e : candidates) {
    auto summary = summarize_workspace(callbacks, e);
    if (summary) {
      summaries.push_back(std::move(*summary));
    } else if (!first_error) {
      first_error = summary.error();
    }
  }
  if (summaries.empty()) return fail(*first_error);
  return MoveCandidates{MoveCandidates::Many{std::move(summaries)}};
}

}  // namespace korvell::storage
