// Interface documents (dashboards) in the workspace database: one row of
// local_interfaces per document, the whole document as compact JSON text
// (at most 32768 bytes), at most 200 per workspace. Every write records the
// caller's commit and, in a journalled workspace, one "upsert_interface"
// ({"kind","interface": document}) or "delete_interface" ({"kind",
// "interface_id"}) operation.
//
// Revision: '"i_' + 64 hex digits of SHA-256 + '"', computed from the decoded
// document (id, workspace_id, table_id, container_id, name, pages) written
// compact with the keys of every object sorted, so stored texts differing
// only in key order or spacing share a revision. A change names the revision
// it read; a change in between refuses it with InvalidValue "interface
// revision" and nothing is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/interface_document.hpp"
#include "platform/json/value.hpp"
#include "query/interface/interface_changes.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::storage {

class Change;
class Connection;
class WorkspaceStore;

inline constexpr std::size_t kMaxInterfaceJsonBytes = 32768;
inline constexpr std::size_t kMaxInterfacesPerWorkspace = 200;

// One block that no longer fits its tables, with a fixed text to show on it.
struct BlockProblem {
  std::string page_id;
  std::string block_id;
  std::string problem;
  bool operator==(const BlockProblem&) const = default;
};

inline constexpr std::string_view kProblemUnsupportedBlock = "block type is not supported by this version";
inline constexpr std::string_view kProblemTableDeleted = "table was deleted";
inline constexpr std::string_view kProblemFieldGone = "field no longer exists";

struct LoadedInterface {
  contract::Interface interface;
  std::string revision;
  std::vector<BlockProblem> problems;
  std::int64_t updated_at_utc_ms = 0;
};

struct InterfaceSummary {
  std::string id;
  std::optional<std::string> table_id;
  std::string name;
  std::int64_t updated_at_utc_ms = 0;
  bool operator==(const InterfaceSummary&) const = default;
};

// Compact JSON with the members of every object in sorted key order.
std::string canonical_json(const platform::json::Value& value);
Result<std::string> interface_revision(const contract::Interface& document);

Result<LoadedInterface> load_interface(WorkspaceStore& store, std::string_view workspace_id,
                                       std::string_view interface_id);
Result<std::vector<InterfaceSummary>> list_table_interfaces(WorkspaceStore& store, std::string_view workspace_id,
                                                            const std::optional<std::string>& table_id);
// A new interface needs no revision; an existing one needs the one read.
Result<LoadedInterface> save_interface(WorkspaceStore& store, std::string_view workspace_id,
                                       const contract::Interface& document,
                                       const std::optional<std::string>& expected_revision, const CommitRecord& commit);
// The only writer of rows; inside the change's write step, which has read
// the stored document (none for a new interface).
Result<void> write_interface(Change& change, std::string_view workspace_id, const contract::Interface& document,
                             const std::optional<contract::Interface>& stored);
// One change of the blocks of one page of a stored interface, under the
// revision read.
Result<LoadedInterface> apply_interface_block_change(WorkspaceStore& store, std::string_view workspace_id,
                                                     std::string_view interface_id, std::string_view page_id,
                                                     const query::InterfaceBlockChange& change,
                                                     const std::string& expected_revision, const CommitRecord& commit);
Result<void> remove_interface(WorkspaceStore& store, std::string_view workspace_id, std::string_view interface_id,
                              const std::string& expected_revision, const CommitRecord& commit);
// None when nothing is stored; StorageFailed for a text that does not read.
Result<std::optional<contract::Interface>> read_stored_interface(Connection& connection, std::string_view workspace_id,
                                                                 std::string_view interface_id);
// The problems of the stored blocks, page by page in block order.
std::vector<BlockProblem> interface_block_problems(WorkspaceStore& store, std::string_view workspace_id,
                                                   const contract::Interface& document);

}  // namespace korvell::storage
