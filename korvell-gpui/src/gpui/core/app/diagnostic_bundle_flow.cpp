#include "gpui/core/app/diagnostic_bundle_flow.hpp"

#include "desktop_runtime/diagnostics/diagnostic_bundle.hpp"
#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

std::string bundle_saved_detail(std::string_view support_mailbox) {
  return "Read it before you attach it to an email to " + std::string(support_mailbox) +
         ". It holds no keys, table contents or names.";
}

bool write_diagnostic_bundle(const std::filesystem::path& path, const std::shared_ptr<WorkspaceSession>& session) {
  auto sources = desktop_runtime::process_diagnostic_sources(std::string(kProgramVersion), std::nullopt, "");
  storage::WorkspaceStoreLock* store = session ? session->store.get() : nullptr;
  return desktop_runtime::build_diagnostic_bundle(path, store, sources).has_value();
}

}  // namespace korvell::gpui
