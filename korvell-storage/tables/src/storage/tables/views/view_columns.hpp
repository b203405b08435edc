// The column layout of a table's views (rows of local_view_columns): one row
// per (table, view, field) with its position, width in pixels and visibility.
// A view without rows of its own shows its table's default view's layout; a
// column without an entry is 180 pixels wide and visible. Layout order is
// position, then field id; positions need not be dense.
//
// Layout text (the "column_layout_json" of an "upsert_view" operation): a
// compact array, one object per column in layout order, widths left out:
//   [{"field_id":"f1","hidden":false},{"field_id":"f2","hidden":true}]
//
// Layout changes write no commit. In a journalled workspace a change of the
// layout text queues one "upsert_view" operation with id "layout_" and 32 hex
// digits of a random version-4 UUID; while the newest outbox row is still a
// pending, commit-less "upsert_view" of the same view, its payload is
// replaced instead, so a burst of edits leaves one row.
//
// Waterfall reorder marker: storage_metadata key
// "cloud_waterfall_reordered:{table_id}:{field_id}" holding the id of the
// commit that last moved the waterfall's steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/database/sqlite/connection.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct ViewColumn {
  std::string table_id;
  std::string field_id;
  std::int64_t position = 0;
  std::uint32_t width_px = 180;
  bool visible = true;
  bool operator==(const ViewColumn&) const = default;
};

// An entry of a layout change list.
struct TableMutation {
  struct ColumnLayout {
    ViewColumn column;
    bool operator==(const ColumnLayout&) const = default;
  };
  struct AddField {
    std::string table_id;
    FieldDef field;
  };
  std::variant<ColumnLayout, AddField> change;
};

inline constexpr std::uint32_t kMinColumnWidthPx = 44;
inline constexpr std::uint32_t kMaxColumnWidthPx = 1200;
inline constexpr std::uint32_t kUnlistedColumnWidthPx = 180;
inline constexpr std::string_view kWaterfallReorderKeyPrefix = "cloud_waterfall_reordered:";

// The reorder check: one entry per requested id at its index, keeping the
// current width and visibility. InvalidValue "field order" unless the ids
// name exactly the table's fields. Writes nothing.
Result<std::vector<TableMutation>> check_column_layout(const TableSchema& table, const std::vector<ViewColumn>& layout,
                                                       const std::vector<std::string>& order);
// Tests every entry first, then writes each to the view whose layout column
// commands change (copying the default layout into a view that has none).
Result<void> update_view_columns(WorkspaceStore& store, std::string_view workspace_id,
                                 const std::vector<TableMutation>& changes);
// The active view when the record names a view of the table (InvalidValue
// "view" when it names one that is gone), else the default view.
Result<std::string> layout_view_id(WorkspaceStore& store, std::string_view table_id);
Result<std::string> view_layout_json(Connection& connection, std::string_view table_id, std::string_view view_id);
Result<bool> view_has_columns(Connection& connection, std::string_view table_id, std::string_view view_id);
// REQUIRES: the target view has no rows yet.
Result<void> insert_view_columns(Connection& connection, std::string_view table_id, std::string_view source_view_id,
                                 std::string_view target_view_id, std::int64_t now_ms);
// Inside the caller's write transaction.
Result<void> queue_view_sync_operation(WorkspaceStore& store, std::string_view table_id, std::string_view view_id);
// The ids of `a` that occur in `b`, in a's order (repeats kept).
std::vector<std::string> retain_listed_ids(const std::vector<std::string>& a, const std::vector<std::string>& b);
Result<void> record_waterfall_reorder(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                      std::string_view commit_id);

}  // namespace korvell::storage
