// The texts and the write of the diagnostic bundle the user saves from the
// Help menu or the palette; collecting and encoding are the runtime's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "gpui/core/workspace/workspace_session.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kBundleSavedTitle = "Diagnostic bundle saved";
inline constexpr std::string_view kBundleFailedTitle = "Could not save the diagnostic bundle";
inline constexpr std::string_view kBundleFailedDetail = "Pick another folder and try again.";

std::string bundle_saved_detail(std::string_view support_mailbox);

// Collects under the workspace store's lock (when a workspace is open) and
// writes the file; every failure is the same answer.
bool write_diagnostic_bundle(const std::filesystem::path& path, const std::shared_ptr<WorkspaceSession>& session);

}  // namespace korvell::gpui
