#include "desktop_runtime/table/view_commands.hpp"

#include <set>

#include "model/attribution/clock.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/history/change.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/table_creation.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/view_columns.hpp"

namespace korvell::desktop_runtime {

namespace {

using model::ModelError;

model::ModelResult<storage::CommitRecord> view_commit(storage::WorkspaceStore& store, const std::string& table_id,
                                                      const char* message) {
  return storage::record_desktop_commit(
      store, {.message = message,
              .kind = storage::CommitKind::ViewChanged,
              .scope = storage::commit_scope_for_table(table_id),
              .restore_point = storage::RestorePoint::Skip});
}

// "Copy of " and the first 61 characters of the name.
std::string copy_base_name(const std::string& name) {
  std::size_t chars = 0;
  std::size_t end = 0;
  while (end < name.size() && chars < 61) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  return "Copy of " + name.substr(0, end);
}

model::ModelResult<storage::TableViewDef> duplicate_view(storage::WorkspaceStore& store, const std::string& table_id,
                                                         const std::string& view_id,
                                                         const storage::CommitRecord& commit) {
  auto now = model::now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (auto ok = storage::ensure_table_in_workspace(store.connection(), store.workspace_id(), table_id); !ok) {
    return std::unexpected(ok.error());
  }
  std::optional<storage::TableViewDef> made;
  auto written = storage::write_change(
      store, store.workspace_id(), commit, [&](storage::Change& change) -> storage::Result<void> {
        auto& db = change.connection();
        if (auto ok = storage::ensure_default_view(db, table_id, *now); !ok) return std::unexpected(ok.error());
        auto source = storage::load_view_row(db, table_id, view_id);
        if (!source) return std::unexpected(source.error());
        const std::string base = copy_base_name(source->name);
        std::optional<std::string> name;
        for (int n = 1; n <= 20 && !name; ++n) {
          std::string candidate = n == 1 ? base : base + " " + std::to_string(n);
          if (storage::ensure_view_name_free(db, table_id, candidate)) name = std::move(candidate);
        }
        if (!name) return std::unexpected(ModelError::invalid_value("view name"));
        auto view = storage::insert_view_row(db, table_id, *name, source->filter_json, source->sort_json, *now);
        if (!view) return std::unexpected(view.error());
        if (auto ok = storage::insert_view_columns(db, table_id, source->id, view->id, *now); !ok) {
          return std::unexpected(ok.error());
        }
        if (auto ok = storage::set_active_view_in_tx(db, table_id, view->id); !ok) return std::unexpected(ok.error());
        made = std::move(*view);
        change.queue_sync([&store, &commit, &table_id, &made] {
          return storage::queue_view_upsert_op(store, commit, table_id, made->id, made->name, made->filter_json,
                                               made->sort_json);
        });
        return {};
      });
  if (!written) return std::unexpected(written.error());
  return std::move(*made);
}

model::ModelResult<void> reorder_views(storage::WorkspaceStore& store, const std::string& table_id,
                                       const std::vector<std::string>& ids) {
  if (platform::unicode::trim(table_id).empty()) return std::unexpected(ModelError::empty_value("table"));
  auto views = storage::list_table_views(store, table_id);
  if (!views) return std::unexpected(views.error());
  std::set<std::string> known;
  for (const auto& v : *views) known.insert(v.id);
  std::set<std::string> seen;
  for (const auto& id : ids) {
    if (!known.contains(id) || !seen.insert(id).second) return std::unexpected(ModelError::invalid_value("view order"));
  }
  if (ids.size() != known.size()) return std::unexpected(ModelError::invalid_value("view order"));
  platform::json::Array order;
  for (const auto& id : ids) order.emplace_back(id);
  const std::string text = platform::json::write(platform::json::Value(std::move(order)));
  if (auto ok =
          storage::run_sql(store.connection(), "INSERT OR REPLACE INTO storage_metadata (key, value) VALUES (?1, ?2)",
                           storage::view_order_key(table_id), text);
      !ok) {
    return std::unexpected(ok.error());
  }
  return {};
}

}  // namespace

model::ModelResult<TableViewListing> list_views_with_active(storage::WorkspaceStore& store,
                                                            const std::string& table_id) {
  auto active = storage::load_active_view(store, table_id);
  if (!active) return std::unexpected(active.error());
  if (!*active) return std::unexpected(ModelError::invalid_value("view"));
  auto views = storage::list_table_views(store, table_id);
  if (!views) return std::unexpected(views.error());
  return TableViewListing{std::move(*views), (*active)->id};
}

model::ModelResult<TableViewListing> apply_view_command(storage::WorkspaceStore& store, const std::string& table_id,
                                                        const ViewCommand& command) {
  const std::string& workspace = store.workspace_id();
  model::ModelResult<void> done{};
  if (const auto* c = std::get_if<ViewCommand::Create>(&command.command)) {
    auto commit = view_commit(store, table_id, "Create view");
    if (!commit) return std::unexpected(commit.error());
    auto v = storage::create_view(store, workspace, table_id, c->name, *commit);
    if (!v) done = std::unexpected(v.error());
  } else if (const auto* r = std::get_if<ViewCommand::Rename>(&command.command)) {
    auto commit = view_commit(store, table_id, "Rename view");
    if (!commit) return std::unexpected(commit.error());
    auto v = storage::rename_view(store, workspace, table_id, r->view_id, r->name, *commit);
    if (!v) done = std::unexpected(v.error());
  } else if (const auto* d = std::get_if<ViewCommand::Duplicate>(&command.command)) {
    auto commit = view_commit(store, table_id, "Duplicate view");
    if (!commit) return std::unexpected(commit.error());
    auto v = duplicate_view(store, table_id, d->view_id, *commit);
    if (!v) done = std::unexpected(v.error());
  } else if (const auto* del = std::get_if<ViewCommand::Delete>(&command.command)) {
    auto commit = view_commit(store, table_id, "Delete view");
    if (!commit) return std::unexpected(commit.error());
    done = storage::delete_view(store, workspace, table_id, del->view_id, *commit);
  } else if (const auto* a = std::get_if<ViewCommand::Activate>(&command.command)) {
    done = storage::ensure_default_view_tx(store, table_id);
    if (done) done = storage::set_active_view(store, table_id, a->view_id);
  } else {
    done = reorder_views(store, table_id, std::get<ViewCommand::Reorder>(command.command).view_ids);
  }
  if (!done) return std::unexpected(done.error());
  return list_views_with_active(store, table_id);
}

model::ModelResult<void> apply_column_layout_change(storage::WorkspaceStore& store, const std::string& table_id,
                                                    const std::string& view_id, const ColumnLayoutChange& change) {
  auto active = storage::load_active_view(store, table_id);
  if (!active) return std::unexpected(active.error());
  if (!*active || (*active)->id != view_id) return std::unexpected(ModelError::invalid_value("view"));
  auto table = storage::load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return std::unexpected(ModelError::invalid_value("table"));
  const auto* widths = std::get_if<ColumnLayoutChange::Widths>(&change.change);
  const auto* visibility = std::get_if<ColumnLayoutChange::Visibility>(&change.change);
  if ((widths && widths->widths.empty()) || (visibility && visibility->field_ids.empty())) return {};
  auto current = storage::active_view_columns(store, table_id);
  if (!current) return std::unexpected(current.error());
  const auto& fields = (*table)->fields;

  std::vector<storage::TableMutation> changes;
  if (widths) {
    for (const auto& [field_id, width] : widths->widths) {
      auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.id == field_id; });
      if (field == fields.end()) return std::unexpected(ModelError::invalid_value("field"));
      storage::ViewColumn column{table_id, field_id, static_cast<std::int64_t>(field - fields.begin()), width, true};
      for (const auto& c : *current) {
        if (c.field_id == field_id) {
          column.position = c.position;
          column.visible = c.visible;
        }
      }
      column.width_px = width;
      changes.push_back(storage::TableMutation{storage::TableMutation::ColumnLayout{column}});
    }
  } else if (visibility) {
    auto checked = storage::check_column_visibility(**table, *current, visibility->field_ids, visibility->visible);
    if (!checked) return std::unexpected(checked.error());
    changes = std::move(*checked);
  } else {
    const auto& layout = std::get<ColumnLayoutChange::Layout>(change.change);
    auto checked = storage::check_column_layout(**table, *current, layout.order);
    if (!checked) return std::unexpected(checked.error());
    changes = std::move(*checked);
    for (auto& entry : changes) {
      auto* column = std::get_if<storage::TableMutation::ColumnLayout>(&entry.change);
      if (column == nullptr) continue;
      for (const auto& [field_id, width] : layout.widths) {
        if (field_id == column->column.field_id) {
          column->column.width_px = width;
          break;
        }
      }
    }
  }
  return storage::update_view_columns(store, store.workspace_id(), changes);
}

}  // namespace korvell::desktop_runtime
