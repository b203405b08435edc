#include "storage/tables/views/table_version_merge.hpp"

#include <algorithm>
#include <set>

namespace korvell::storage {

namespace json = platform::json;

namespace {

bool objects_equal(const json::Object& a, const json::Object& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    const json::Value* other = b.find(name);
    if (other == nullptr || !json_values_equal(value, *other)) return false;
  }
  return true;
}

bool fields_equal(const FieldDef* a, const FieldDef* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->id == b->id && a->key == b->key && a->label == b->label && a->type == b->type;
}

const FieldDef* field_of(const TableVersion& v, const std::string& id) { return model::find_field(v.fields, id); }

const VersionRecord* record_of(const TableVersion& v, const std::string& id) {
  auto it = v.records.find(id);
  return it == v.records.end() ? nullptr : &it->second;
}

bool records_equal(const VersionRecord& a, const VersionRecord& b) {
  return objects_equal(a.cells, b.cells) && a.fields_json == b.fields_json;
}

// A cell's value, with null standing for absence.
const json::Value* cell_of(const VersionRecord& r, const std::string& field_id) {
  const json::Value* v = r.cells.find(field_id);
  return v == nullptr || v->is_null() ? nullptr : v;
}

bool cells_equal(const json::Value* a, const json::Value* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return json_values_equal(*a, *b);
}

VersionRecord merge_cells(const std::string& record_id, const VersionRecord& before, const VersionRecord& after,
                          const VersionRecord& current, std::vector<MergeConflict>& conflicts) {
  VersionRecord merged = current;
  std::set<std::string> ids;
  for (const auto* r : {&before, &after, &current}) {
    for (const auto& member : r->cells) ids.insert(member.first);
  }
  for (const auto& id : ids) {
    const json::Value* b = cell_of(before, id);
    const json::Value* a = cell_of(after, id);
    const json::Value* c = cell_of(current, id);
    if (cells_equal(b, a)) continue;
    if (b != nullptr) {
      merged.cells.set(id, *b);
    } else {
      merged.cells.erase(id);
    }
    merged.fields_json.reset();
    if (!cells_equal(c, a)) conflicts.push_back({record_id, id});
  }
  return merged;
}

}  // namespace

bool json_values_equal(const json::Value& a, const json::Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_object()) return objects_equal(a.as_object(), b.as_object());
  if (a.is_array()) {
    const auto& x = a.as_array();
    const auto& y = b.as_array();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!json_values_equal(x[i], y[i])) return false;
    }
    return true;
  }
  return a == b;
}

MergedTableVersion merge_table_versions(const TableVersion& before, const TableVersion& after,
                                        const TableVersion& current) {
  MergedTableVersion out;
  auto& conflicts = out.conflicts;

  // Field definitions, by sorted id.
  std::set<std::string> field_ids;
  for (const auto* v : {&before, &after, &current}) {
    for (const auto& f : v->fields) field_ids.insert(f.id);
  }
  std::map<std::string, const FieldDef*> merged_fields;
  for (const auto& id : field_ids) {
    const FieldDef* b = field_of(before, id);
    const FieldDef* a = field_of(after, id);
    const FieldDef* c = field_of(current, id);
    if (fields_equal(b, a)) {
      merged_fields[id] = c;
    } else {
      merged_fields[id] = b;
      if (!fields_equal(c, a)) conflicts.push_back({"", id});
    }
  }
  std::set<std::string> placed;
  for (const auto* v : {&before, &current}) {
    for (const auto& f : v->fields) {
      const FieldDef* merged = merged_fields[f.id];
      if (merged != nullptr && placed.insert(f.id).second) out.version.fields.push_back(*merged);
    }
  }

  // Records, in the order before, current, after.
  std::set<std::string> visited;
  for (const auto* v : {&before, &current, &after}) {
    for (const auto& id : v->record_order) {
      if (!visited.insert(id).second) continue;
      const VersionRecord* b = record_of(before, id);
      const VersionRecord* a = record_of(after, id);
      const VersionRecord* c = record_of(current, id);
      std::optional<VersionRecord> merged;
      if (b != nullptr && a != nullptr) {
        if (c != nullptr) merged = merge_cells(id, *b, *a, *c, conflicts);
      } else if (b != nullptr) {
        merged = *b;
        if (c != nullptr) conflicts.push_back({id, ""});
      } else if (a != nullptr) {
        if (c == nullptr || !records_equal(*c, *a)) conflicts.push_back({id, ""});
      } else if (c != nullptr) {
        merged = *c;
      }
      if (merged) {
        out.version.record_order.push_back(id);
        out.version.records.emplace(id, std::move(*merged));
      }
    }
  }

  out.version.table_id = current.table_id;
  out.version.table_name = current.table_name;
  out.version.views = before.views;
  return out;
}

}  // namespace korvell::storage
