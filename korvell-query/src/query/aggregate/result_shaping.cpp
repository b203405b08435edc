#include "query/aggregate/result_shaping.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "platform/json/read.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/trim.hpp"
#include "query/filter/field_value_sql.hpp"

namespace korvell::query {

using contract::AggregateOrderBy;
using model::FieldDef;

namespace {

bool group_folded(AggregateRowKind k) { return k == AggregateRowKind::OtherGroups || k == AggregateRowKind::OtherBoth; }
bool series_folded(AggregateRowKind k) {
  return k == AggregateRowKind::OtherSeries || k == AggregateRowKind::OtherBoth;
}

std::string normalised_key(const std::optional<std::string>& key) {
  return platform::unicode::to_lower(platform::unicode::trim(key ? std::string_view(*key) : std::string_view("Empty")));
}

const model::SelectChoice* choice_with_id(const std::vector<model::SelectChoice>& choices, std::string_view id) {
  for (const auto& c : choices) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::string series_label(const std::string& key, const std::vector<model::SelectChoice>& choices) {
  const std::string_view trimmed = platform::unicode::trim_start(key);
  if (!trimmed.empty() && trimmed.front() == '[') {
    if (auto parsed = platform::json::parse(key); parsed && parsed->is_array()) {
      const auto& array = parsed->as_array();
      const bool texts = std::all_of(array.begin(), array.end(), [](const auto& v) { return v.is_string(); });
      if (texts) {
        std::string out;
        for (std::size_t i = 0; i < array.size(); ++i) {
          const auto* c = choice_with_id(choices, array[i].as_string());
          out += (i == 0 ? "" : ", ") + (c ? c->name : array[i].as_string());
        }
        return out;
      }
    }
  }
  if (const auto* c = choice_with_id(choices, key)) return c->name;
  return key;
}

std::string scope_of(const std::string& field_id, const std::optional<std::string>& json_path) {
  return field_id + json_path.value_or("");
}

}  // namespace

std::uint64_t palette_hash(std::string_view scope, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&](unsigned char byte) {
    h ^= byte;
    h *= 0x100000001b3ULL;
  };
  for (char c : scope) mix(static_cast<unsigned char>(c));
  mix(0x1F);
  for (char c : key) mix(static_cast<unsigned char>(c));
  return h;
}

std::optional<std::vector<model::SelectChoice>> field_choices(std::string_view field_id,
                                                              const std::optional<std::string>& json_path,
                                                              std::span<const FieldDef> fields) {
  const FieldDef* field = model::find_field(fields, field_id);
  if (field == nullptr) return std::nullopt;
  if (json_path) {
    for (auto& part : field_filter_parts(*field)) {
      if (part.path == *json_path) return part.choices;
    }
    return std::nullopt;
  }
  if (const auto* config = field->type.select_config()) return config->choices;
  return std::nullopt;
}

AggregateResult shape_aggregate_rows(AggregateResult result, const contract::AggregateSpec& spec,
                                     std::span<const FieldDef> fields) {
  auto& rows = result.rows;
  if (spec.group_by && !spec.group_by->time_bucket) {
    const auto& g = *spec.group_by;
    std::optional<std::vector<model::SelectChoice>> choices;
    if (g.found_by) {
      if (model::find_field(fields, g.field_id) != nullptr) choices = found_by_choices(g.field_id, fields);
    } else {
      choices = field_choices(g.field_id, g.json_path, fields);
    }
    if (choices) {
      const bool by_group = !spec.order || spec.order->by == AggregateOrderBy::Group;
      const bool descending = spec.order && spec.order->direction == model::SortDirection::Desc;
      if (by_group) {
        const std::size_t n = choices->size();
        const auto place = [&](const AggregateRow& r) -> std::size_t {
          if (r.group_key) {
            for (std::size_t i = 0; i < n; ++i) {
              if ((*choices)[i].id == *r.group_key) return descending ? n - 1 - i + 1 : i;
            }
          }
          return descending ? 0 : n;
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const AggregateRow& x, const AggregateRow& y) {
          const bool fx = group_folded(x.kind);
          const bool fy = group_folded(y.kind);
          if (fx != fy) return !fx;
          return place(x) < place(y);
        });
      }
      for (auto& r : rows) {
        if (!r.group_key) continue;
        if (const auto* c = choice_with_id(*choices, *r.group_key)) r.group_key = c->name;
      }
    }
  }
  if (spec.series) {
    if (auto choices = field_choices(spec.series->field_id, spec.series->json_path, fields)) {
      for (auto& r : rows) {
        if (r.series_key) r.series_key = series_label(*r.series_key, *choices);
      }
    }
  }

  std::string scope;
  bool use_series = false;
  if (spec.series) {
    scope = scope_of(spec.series->field_id, spec.series->json_path);
    use_series = true;
  } else if (spec.group_by && !spec.group_by->time_bucket) {
    scope = scope_of(spec.group_by->field_id, spec.group_by->json_path);
  } else {
    return result;
  }
  const auto selected = [&](const AggregateRow& r) {
    return use_series ? !series_folded(r.kind) : !group_folded(r.kind);
  };
  const auto key_of = [&](const AggregateRow& r) { return normalised_key(use_series ? r.series_key : r.group_key); };

  std::vector<std::string> keys;
  for (const auto& r : rows) {
    if (selected(r)) keys.push_back(key_of(r));
  }
  std::sort(keys.begin(), keys.end(), [&](const std::string& x, const std::string& y) {
    const auto hx = palette_hash(scope, x);
    const auto hy = palette_hash(scope, y);
    if (hx % kPaletteSlots != hy % kPaletteSlots) return hx % kPaletteSlots < hy % kPaletteSlots;
    if (hx != hy) return hx < hy;
    return x < y;
  });
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::map<std::string, std::uint8_t> slots;
  bool used[kPaletteSlots] = {};
  std::size_t used_count = 0;
  for (const auto& key : keys) {
    auto h = static_cast<std::uint8_t>(palette_hash(scope, key) % kPaletteSlots);
    if (used_count < kPaletteSlots) {
      while (used[h]) h = static_cast<std::uint8_t>((h + 1) % kPaletteSlots);
      used[h] = true;
      ++used_count;
    }
    slots[key] = h;
  }
  for (auto& r : rows) {
    r.palette_slot = selected(r) ? std::optional<std::uint8_t>(slots.at(key_of(r))) : std::nullopt;
  }
  return result;
}

std::size_t count_distinct_keys(std::span<const AggregateRow> rows, KeyColumn which) {
  std::set<std::optional<std::string>> keys;
  for (const auto& r : rows) {
    if (which == KeyColumn::Group && !group_folded(r.kind)) keys.insert(r.group_key);
    if (which == KeyColumn::Series && !series_folded(r.kind)) keys.insert(r.series_key);
  }
  return keys.size();
}

}  // namespace korvell::query
