#include "storage/tables/revert/table_rewrite.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/fields/column_deletion.hpp"
#include "storage/tables/revert/table_version_load.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/search/search_scope.hpp"
#include "storage/tables/search/search_upkeep.hpp"
#include "storage/tables/views/table_version_merge.hpp"
#include "storage/tables/views/view_columns.hpp"
#include "storage/tables/views/view_query.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

// A cell change: a value to set, or none to remove the cell.
using CellChanges = std::map<std::string, std::optional<json::Value>>;

struct RewriteDiff {
  std::vector<const FieldDef*> removed_fields;
  std::vector<const FieldDef*> reinstated_fields;
  bool fields_identical = false;
  std::vector<std::string> removed_records;
  std::vector<std::string> added_records;
  std::vector<std::pair<std::string, CellChanges>> changed_records;
  std::uint64_t changed_cells = 0;
  std::vector<std::string> scope_field_ids;
  std::vector<std::string> record_samples;
};

bool same_field(const FieldDef& a, const FieldDef& b) {
  return a.id == b.id && a.key == b.key && a.label == b.label && a.type == b.type;
}

const json::Value* present_cell(const json::Object& cells, const std::string& id) {
  const json::Value* v = cells.find(id);
  return v == nullptr || v->is_null() ? nullptr : v;
}

RewriteDiff compute_diff(const TableVersion& current, const TableVersion& target) {
  RewriteDiff d;
  for (const auto& f : current.fields) {
    if (model::find_field(target.fields, f.id) == nullptr) d.removed_fields.push_back(&f);
  }
  for (const auto& f : target.fields) {
    if (model::find_field(current.fields, f.id) == nullptr) d.reinstated_fields.push_back(&f);
  }
  d.fields_identical = !current.fields.empty() && current.fields.size() == target.fields.size() &&
                       std::equal(current.fields.begin(), current.fields.end(), target.fields.begin(), same_field);
  for (const auto& id : current.record_order) {
    if (!target.records.contains(id)) d.removed_records.push_back(id);
  }
  for (const auto& id : target.record_order) {
    auto t = target.records.find(id);
    if (t == target.records.end()) continue;
    auto c = current.records.find(id);
    if (c == current.records.end()) {
      d.added_records.push_back(id);
      continue;
    }
    CellChanges changes;
    for (const auto& field : target.fields) {
      const json::Value* tv = present_cell(t->second.cells, field.id);
      const json::Value* cv = present_cell(c->second.cells, field.id);
      if (tv != nullptr && (cv == nullptr || !json_values_equal(*cv, *tv))) {
        changes[field.id] = *tv;
      } else if (tv == nullptr && cv != nullptr) {
        changes[field.id] = std::nullopt;
      }
    }
    if (!changes.empty()) {
      d.changed_cells += changes.size();
      d.changed_records.emplace_back(id, std::move(changes));
    }
  }
  for (const auto& f : target.fields) {
    const FieldDef* now = model::find_field(current.fields, f.id);
    if (now == nullptr || !same_field(*now, f)) d.scope_field_ids.push_back(f.id);
  }
  for (const auto* f : d.removed_fields) d.scope_field_ids.push_back(f->id);
  if (d.scope_field_ids.size() > kRewriteScopeFieldLimit) d.scope_field_ids.resize(kRewriteScopeFieldLimit);
  for (const auto* list : {&d.removed_records, &d.added_records}) {
    for (const auto& id : *list) d.record_samples.push_back(id);
  }
  for (const auto& [id, changes] : d.changed_records) d.record_samples.push_back(id);
  if (d.record_samples.size() > kRewriteRecordSampleLimit) d.record_samples.resize(kRewriteRecordSampleLimit);
  return d;
}

std::string label_key(std::string_view label) { return model::unicode_lower(model::trim_unicode(label)); }

// The target's fields as the table will hold them, all at once: a label
// used twice, more than 120 fields or more than 60 enrichment fields.
Result<void> check_target_fields(const std::vector<FieldDef>& fields) {
  for (const auto& f : fields) {
    if (auto ok = validate_field_def(f); !ok) return ok;
  }
  if (fields.size() > kMaxTableFields) return invalid_value("table field limit");
  std::size_t enrichment = 0;
  std::set<std::string> labels;
  for (const auto& f : fields) {
    if (f.type.is<model::FieldType::Enrichment>()) ++enrichment;
    if (!labels.insert(label_key(f.label)).second) return fail(ModelError::FieldLabelTaken{f.label});
  }
  if (enrichment > kMaxEnrichmentFields) return invalid_value("table enrichment field limit");
  return {};
}

// Keys are unique per table; a key moving from one field to another would
// collide half-way, so the moved ones first take a value longer than any
// field key may be.
Result<void> park_moved_keys(Connection& c, std::string_view table_id, const TableVersion& current,
                             const std::vector<FieldDef>& target) {
  for (const auto& f : target) {
    const FieldDef* now = model::find_field(current.fields, f.id);
    if (now == nullptr || now->key == f.key) continue;
    if (auto ok = run_sql(c, "UPDATE local_fields SET key = ?3 || printf('%0129d', 0) WHERE table_id = ?1 AND id = ?2",
                          table_id, f.id, f.id);
        !ok) {
      return ok;
    }
  }
  // A target key still held by a field that keeps its id but not its key is
  // covered above; one held by a removed field is gone already.
  return {};
}

std::vector<std::string> sort_without(const std::vector<model::SortKey>& keys, const std::vector<std::string>& ids,
                                      std::vector<model::SortKey>& kept) {
  std::vector<std::string> dropped;
  for (const auto& k : keys) {
    if (std::find(ids.begin(), ids.end(), k.field_id) != ids.end()) {
      dropped.push_back(k.field_id);
    } else {
      kept.push_back(k);
    }
  }
  return dropped;
}

// A view gets the version's filter and sort back only when what it holds
// now is exactly what deleting the reinstated fields left of them.
Result<void> reinstate_view_filters(Connection& c, std::string_view table_id, const TableVersion& target,
                                    const std::vector<std::string>& reinstated, std::int64_t now,
                                    std::set<std::string>& changed_views) {
  for (const auto& view : target.views) {
    auto filter = contract::filter_spec_from_json(view.filter_json);
    auto sort = contract::sort_spec_from_json(view.sort_json);
    if (!filter || !sort) continue;
    std::size_t conditions = filter_condition_count(filter->root);
    model::FilterSpec pruned = *filter;
    prune_filter_fields(pruned.root, reinstated);
    std::vector<model::SortKey> pruned_keys;
    sort_without(sort->keys, reinstated, pruned_keys);
    if (filter_condition_count(pruned.root) == conditions && pruned_keys.size() == sort->keys.size()) continue;
    auto stmt = c.cached("SELECT filter_json, sort_json FROM local_table_views WHERE id = ?1 AND table_id = ?2");
    if (!stmt || !bind_all(**stmt, view.id, table_id)) return storage_failed();
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) continue;
    auto now_filter = contract::filter_spec_from_json((*stmt)->column_text(0));
    if (!now_filter) return storage_failed();
    auto now_sort = contract::sort_spec_from_json((*stmt)->column_text(1));
    if (!now_sort) return storage_failed();
    if (!(*now_filter == pruned) || now_sort->keys != pruned_keys) continue;
    if (auto ok = run_sql(c,
                          "UPDATE local_table_views SET filter_json = ?1, sort_json = ?2, updated_at_utc_ms = ?3 "
                          "WHERE id = ?4 AND table_id = ?5",
                          view.filter_json, view.sort_json, now, view.id, table_id);
        !ok) {
      return ok;
    }
    changed_views.insert(view.id);
  }
  return {};
}

std::map<std::string, model::CellValue> plain_cells(CellMap cells) {
  std::map<std::string, model::CellValue> out;
  for (auto& [id, value] : cells) out.emplace(id, std::move(value));
  return out;
}

// What the rewrite queues for the cloud, built for the sync workspace id.
struct PendingOperations {
  std::vector<std::string> removed_fields;
  std::vector<std::pair<FieldDef, std::int64_t>> upserted_fields;
  std::vector<std::string> removed_records;
  std::vector<std::pair<std::string, std::map<std::string, model::CellValue>>> cells;  // added, then changed
};

}  // namespace

void prune_filter_fields(model::FilterGroup& group, const std::vector<std::string>& field_ids) {
  std::erase_if(group.items, [&](const model::FilterCondition& c) {
    return std::find(field_ids.begin(), field_ids.end(), c.field_id) != field_ids.end();
  });
  for (auto& sub : group.groups) prune_filter_fields(sub, field_ids);
  std::erase_if(group.groups, [](const model::FilterGroup& g) { return filter_condition_count(g) == 0; });
}

Result<void> renumber_record_positions(Connection& c, std::string_view table_id,
                                       const std::vector<std::string>& order) {
  std::map<std::string, std::int64_t> target_index;
  for (std::size_t i = 0; i < order.size(); ++i) target_index[order[i]] = static_cast<std::int64_t>(i);
  struct Entry {
    std::int64_t index;
    std::int64_t position;
    std::string id;
  };
  std::vector<Entry> records;
  std::int64_t largest = -1;
  {
    auto stmt = c.prepare("SELECT id, position FROM local_records WHERE table_id = ?1");
    if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      std::string id = stmt->column_text(0);
      auto it = target_index.find(id);
      std::int64_t position = stmt->column_int64(1);
      largest = std::max(largest, position);
      records.push_back(
          {it == target_index.end() ? std::numeric_limits<std::int64_t>::max() : it->second, position, std::move(id)});
    }
  }
  std::sort(records.begin(), records.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.index, a.position, a.id) < std::tie(b.index, b.position, b.id);
  });
  if (auto ok =
          run_sql(c, "UPDATE local_records SET position = position + ?2 WHERE table_id = ?1", table_id, largest + 1);
      !ok) {
    return ok;
  }
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (auto ok = run_sql(c, "UPDATE local_records SET position = ?2 WHERE id = ?1", records[k].id,
                          static_cast<std::int64_t>(k));
        !ok) {
      return ok;
    }
  }
  return run_sql(c, "UPDATE local_table_stats SET next_position = ?2 WHERE table_id = ?1", table_id,
                 static_cast<std::int64_t>(records.size()));
}

Result<std::string> rewrite_table_to_version(WorkspaceStore& store, std::string_view table_id,
                                             std::string_view target_commit_id, std::string message, CommitKind kind,
                                             const TableVersion& current, const TableVersion& target) {
  const std::string workspace_id = store.workspace_id();
  RewriteDiff diff = compute_diff(current, target);
  FieldTypeMap target_types = field_type_map(target.fields);

  CommitScope scope;
  scope.table_ids = {std::string(table_id)};
  scope.field_ids = diff.scope_field_ids;
  scope.record_sample_ids = diff.record_samples;
  scope.job_id = std::string(target_commit_id);
  CommitSummaryRecord summary;
  summary.rows_added = diff.added_records.size();
  summary.rows_updated = diff.changed_records.size();
  summary.rows_deleted = diff.removed_records.size();
  summary.fields_added = diff.reinstated_fields.size();
  summary.fields_updated = diff.scope_field_ids.size();
  summary.cells_updated = diff.changed_cells;
  auto commit =
      record_desktop_commit(store, ChangeSpec{std::move(message), kind, std::move(scope), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  Connection& c = store.connection();
  auto tx = WriteTransaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  auto fail_with = [&](ModelError error) -> Result<std::string> {
    tx->rollback();
    return std::unexpected(std::move(error));
  };
  PendingOperations pending;
  std::set<std::string> changed_views;

  for (const FieldDef* field : diff.removed_fields) {
    auto views = rewrite_view_filters(c, table_id, field->id, *now);
    if (!views) return fail_with(views.error());
    changed_views.insert(views->begin(), views->end());
    auto holds = field_holds_values(c, table_id, field->id);
    if (!holds) return fail_with(holds.error());
    if (auto ok = run_sql(c, "DELETE FROM local_fields WHERE table_id = ?1 AND id = ?2", table_id, field->id); !ok) {
      return fail_with(ok.error());
    }
    if (*holds) {
      if (auto ok = purge_field_values(store, table_id, field->id, *now); !ok) return fail_with(ok.error());
    }
    pending.removed_fields.push_back(field->id);
  }

  if (!target.fields.empty() && !diff.fields_identical) {
    if (auto ok = check_target_fields(target.fields); !ok) return fail_with(ok.error());
    if (auto ok = park_moved_keys(c, table_id, current, target.fields); !ok) return fail_with(ok.error());
    for (std::size_t i = 0; i < target.fields.size(); ++i) {
      const FieldDef& field = target.fields[i];
      auto position = static_cast<std::int64_t>(i);
      if (auto ok = upsert_field_row(store, table_id, field, position, *now); !ok) return fail_with(ok.error());
      const FieldDef* now_field = model::find_field(current.fields, field.id);
      if (now_field == nullptr || !same_field(*now_field, field)) pending.upserted_fields.emplace_back(field, position);
    }
  }

  if (!target.views.empty()) {
    std::vector<std::string> reinstated;
    for (const auto* f : diff.reinstated_fields) reinstated.push_back(f->id);
    if (auto ok = reinstate_view_filters(c, table_id, target, reinstated, *now, changed_views); !ok) {
      return fail_with(ok.error());
    }
  }

  if (!diff.removed_records.empty()) {
    auto deleted = delete_records(c, table_id, diff.removed_records);
    if (!deleted) return fail_with(deleted.error());
    pending.removed_records = diff.removed_records;
  }

  FieldIdSet field_set = table_field_id_set(table_id, target.fields);
  for (const auto& id : diff.added_records) {
    auto next = query_optional_int(c, "SELECT next_position FROM local_table_stats WHERE table_id = ?1", table_id);
    if (!next) return fail_with(next.error());
    if (!*next) return fail_with(ModelError::StorageFailed{});
    if (auto ok = record_ref(table_id, id); !ok) return fail_with(ok.error());
    if (auto ok = ensure_record_row(store, id, table_id, **next, *now, true); !ok) return fail_with(ok.error());
    std::string text = version_record_text(target.records.at(id));
    if (auto ok = search::replace_record_fields(store, search::records_scope({id}), {{id, text}}, *now); !ok) {
      return fail_with(ok.error());
    }
    auto cells = decode_record_fields(text, target_types, true);
    if (!cells) return fail_with(cells.error());
    pending.cells.emplace_back(id, plain_cells(std::move(*cells)));
  }

  for (const auto& [id, changes] : diff.changed_records) {
    RecordCellPatch patch{id, {}};
    json::Object set_values;
    for (const auto& [field_id, value] : changes) {
      if (value) {
        std::string value_json = json::write(*value);
        patch.cells.push_back(CellChange{CellChange::Set{field_id, value_json}});
        set_values.set(field_id, *value);
      } else {
        patch.cells.push_back(CellChange{CellChange::Clear{field_id}});
      }
    }
    if (auto ok = apply_cell_patches(store, field_set, table_id, {patch}, *now); !ok) return fail_with(ok.error());
    auto cells = decode_record_fields(json::write(json::Value(std::move(set_values))), target_types, true);
    if (!cells) return fail_with(cells.error());
    auto plain = plain_cells(std::move(*cells));
    for (const auto& [field_id, value] : changes) {
      if (!value) plain[field_id] = model::CellValue::null();
    }
    pending.cells.emplace_back(id, std::move(plain));
  }

  if (!diff.added_records.empty() || !diff.removed_records.empty()) {
    if (auto ok = renumber_record_positions(c, table_id, target.record_order); !ok) return fail_with(ok.error());
  }

  if (auto ok = write_commit(c, workspace_id, *commit); !ok) return fail_with(ok.error());
  auto queued =
      queue_sync_batch(store, *commit, [&](const std::string& sync_workspace) -> Result<std::vector<SyncOperation>> {
        std::vector<SyncOperation> ops;
        for (const auto& field_id : pending.removed_fields) {
          // The commit's envelope with a delete_field payload.
          SyncOperation op = sync_operation_for_commit(sync_workspace, *commit, table_id, FieldDef{}, 0);
          op.payload = SyncOperationPayload{SyncOperationPayload::DeleteField{std::string(table_id), field_id}};
          ops.push_back(std::move(op));
        }
        for (const auto& [field, position] : pending.upserted_fields) {
          ops.push_back(sync_operation_for_commit(sync_workspace, *commit, table_id, field, position));
        }
        auto deletions = chunk_record_operations(sync_workspace, *commit, table_id, pending.removed_records);
        ops.insert(ops.end(), std::make_move_iterator(deletions.begin()), std::make_move_iterator(deletions.end()));
        for (const auto& [record_id, cells] : pending.cells) {
          auto cell_ops = cell_sync_operations(sync_workspace, *commit, table_id, record_id, cells);
          if (!cell_ops) return std::unexpected(cell_ops.error());
          ops.insert(ops.end(), std::make_move_iterator(cell_ops->begin()), std::make_move_iterator(cell_ops->end()));
        }
        return ops;
      });
  if (!queued) return fail_with(queued.error());
  for (const auto& view_id : changed_views) {  // std::set: byte order
    if (auto ok = queue_view_sync_operation(store, table_id, view_id); !ok) return fail_with(ok.error());
  }
  if (auto ok = tx->commit(); !ok) return fail_with(ModelError::StorageFailed{});
  return commit->id;
}

Result<std::variant<std::string, Refusal>> restore_table_to_commit(WorkspaceStore& store, std::string_view table_id,
                                                                   std::string_view commit_id) {
  using Answer = std::variant<std::string, Refusal>;
  auto plan = plan_table_restore(store, table_id, commit_id);
  if (!plan) return std::unexpected(plan.error());
  if (auto* refusal = std::get_if<Refusal>(&*plan)) return Answer(std::move(*refusal));
  auto& restore = std::get<TableRestorePlan>(*plan);
  auto current = load_current_table_version(store, table_id);
  if (!current) return std::unexpected(current.error());
  auto id = rewrite_table_to_version(store, table_id, restore.commit.id, "Restored to " + restore.commit.short_id,
                                     CommitKind::RevertedToVersion, *current, restore.version);
  if (!id) return std::unexpected(id.error());
  return Answer(std::move(*id));
}

}  // namespace korvell::storage
