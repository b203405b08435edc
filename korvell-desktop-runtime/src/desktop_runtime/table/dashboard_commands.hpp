// Dashboards (interface documents): create, duplicate, save and delete, each
// stored with its commit ("view_changed") in one transaction. Save and
// delete name the revision the caller last read, so the second of two
// concurrent edits is refused instead of overwriting the first.
#pragma once

#include <optional>
#include <string>

#include "contract/interface/interface_document.hpp"
#include "desktop_runtime/table/command_frame.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::desktop_runtime {

model::ModelResult<storage::CommitRecord> prepare_dashboard_commit(storage::WorkspaceStore& store, const char* message,
                                                                   const std::optional<std::string>& table_id);
// "Untitled interface" with one empty page "Overview".
model::ModelResult<std::string> create_dashboard(storage::WorkspaceStore& store,
                                                 const std::optional<std::string>& table_id);
model::ModelResult<std::string> duplicate_dashboard(storage::WorkspaceStore& store, const std::string& source_id);
// The revision as stored after the save.
model::ModelResult<std::string> save_dashboard(storage::WorkspaceStore& store, const contract::Interface& document,
                                               const std::optional<std::string>& expected_revision);
model::ModelResult<void> delete_dashboard(storage::WorkspaceStore& store, const std::string& dashboard_id,
                                          const std::string& expected_revision);

// The first 59 characters of the name, trailing white space removed, and " copy".
std::string dashboard_copy_name(const std::string& name);

// Capability 1 in the frame, run by the command itself.
CommandResult<std::string> save_dashboard_command(const WorkspaceHandle& handle, const contract::Interface& document,
                                                  const std::optional<std::string>& expected_revision);

}  // namespace korvell::desktop_runtime
