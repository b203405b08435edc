#include "storage/enrichment/columns/json_lookup_suggestions.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "formula/field_names.hpp"
#include "formula/formula_checks.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_semantics/matcher.hpp"
#include "model/identifier.hpp"
#include "model/json_path.hpp"
#include "model/json_pointer_lookup.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/reads/record_window.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

bool is_json_valued(const FieldDef& field) {
  auto kind = field.type.kind();
  return kind == model::FieldTypeKind::Json || kind == model::FieldTypeKind::Enrichment;
}

std::vector<std::string> json_valued_labels(const std::vector<FieldDef>& fields) {
  std::vector<std::string> labels;
  for (const auto& f : fields) {
    if (is_json_valued(f)) labels.push_back(f.label);
  }
  return labels;
}

std::optional<json::Value> cell_json(const model::CellValue& cell) {
  std::string_view text;
  if (cell.is_json()) {
    text = cell.as_json();
  } else if (cell.is_text()) {
    text = cell.as_text();
  } else {
    return std::nullopt;
  }
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The paths of one value in first-seen order with their kinds; the elements
// of an array share "/*", where differing kinds read as "mixed".
void walk(const json::Value& value, const std::string& path, std::vector<std::pair<std::string, std::string>>& found) {
  auto note = [&](const std::string& p, const json::Value& v) {
    std::string kind(json::kind_name(v.kind()));
    auto it = std::find_if(found.begin(), found.end(), [&](const auto& e) { return e.first == p; });
    if (it == found.end()) {
      found.emplace_back(p, kind);
    } else if (it->second != kind) {
      it->second = "mixed";
    }
  };
  if (const json::Object* object = value.if_object()) {
    for (const auto& [name, child] : *object) {
      std::string child_path = path + "/" + name;
      note(child_path, child);
      walk(child, child_path, found);
    }
  } else if (const json::Array* array = value.if_array()) {
    for (const auto& child : *array) {
      std::string child_path = path + "/*";
      note(child_path, child);
      walk(child, child_path, found);
    }
  }
}

std::size_t segment_count(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

std::string first_elements(std::string path) {
  for (std::size_t at = path.find("/*"); at != std::string::npos; at = path.find("/*", at)) path.replace(at, 2, "/0");
  return path;
}

std::vector<std::string> words_of(std::string_view segment) {
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    char c = segment[i];
    bool separator = c == '_' || c == '-' || c == ' ' || c == '.';
    bool camel = i > 0 && c >= 'A' && c <= 'Z' && segment[i - 1] >= 'a' && segment[i - 1] <= 'z';
    if ((separator || camel) && !current.empty()) {
      words.push_back(current);
      current.clear();
    }
    if (!separator) current += c;
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

std::string last_segment(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// How well a sampled path fits a requested key or meaning: 0 its last
// segment is the key, 1 its last two segments are, 2 its last segment means
// the same kind; none when it does not fit.
std::optional<int> path_match_rank(std::string_view path, std::string_view key,
                                   const std::optional<model::FieldSemantic>& kind) {
  std::string last = last_segment(path);
  if (model::normalize_match_key(last) == key) return 0;
  std::string parent = last_segment(path.substr(0, path.size() - last.size() - 1));
  if (!parent.empty() && model::normalize_match_key(parent + last) == key) return 1;
  if (kind && model::match_field_semantic(last) == kind) return 2;
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string, json::Value>> sampled_source_json(const std::vector<RecordRow>& rows,
                                                                     std::string_view source_field_id) {
  std::vector<std::pair<std::string, json::Value>> sampled;
  for (const auto& row : rows) {
    auto cell = row.fields.find(source_field_id);
    if (cell == row.fields.end()) continue;
    if (auto value = cell_json(cell->second)) sampled.emplace_back(row.id, std::move(*value));
  }
  return sampled;
}

std::vector<LookupRequestOutcome> match_lookup_requests(const std::vector<LookupRequest>& requests,
                                                        const std::vector<SampledPath>& shape,
                                                        const std::vector<std::pair<std::string, json::Value>>& sampled,
                                                        const std::optional<std::string>& sample_record_id,
                                                        std::string_view table_id, std::string_view source_field_id) {
  std::vector<std::string> shape_paths;
  for (const auto& entry : shape) shape_paths.push_back(first_elements(entry.path));
  auto capped = [](std::vector<std::string> paths) {
    if (paths.size() > kMaxLookupCandidates) paths.resize(kMaxLookupCandidates);
    return paths;
  };
  std::vector<LookupRequestOutcome> outcomes;
  for (const auto& request : requests) {
    std::optional<std::string> path;
    std::vector<std::string> candidates;
    if (request.json_path) {
      auto normalised = model::normalize_json_path(*request.json_path);
      if (!normalised) {
        outcomes.push_back({normalised.error()});
        continue;
      }
      path = *normalised;
    } else {
      std::string key = model::normalize_match_key(request.label);
      auto kind = model::match_field_semantic(request.label);
      std::vector<std::pair<int, std::string>> ranked;
      for (const auto& p : shape_paths) {
        if (auto rank = path_match_rank(p, key, kind)) ranked.emplace_back(*rank, p);
      }
      std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      if (!ranked.empty()) {
        if (ranked.size() == 1 || ranked[1].first != ranked[0].first) {
          path = ranked[0].second;
        } else {
          for (const auto& [rank, p] : ranked) {
            if (rank == ranked[0].first) candidates.push_back(p);
          }
        }
      } else {
        std::vector<model::FieldCandidate> named;
        for (const auto& p : shape_paths)
          named.push_back({p, last_segment(p), model::match_field_semantic(last_segment(p))});
        auto matches = model::semantic_field_matches(request.label, named);
        if (const auto* one = std::get_if<model::SemanticFieldMatches::Matched>(&matches.result)) {
          path = one->match.field_id;
        } else if (const auto* several = std::get_if<model::SemanticFieldMatches::Candidates>(&matches.result)) {
          for (const auto& p : shape_paths) {
            bool listed = std::any_of(several->matches.begin(), several->matches.end(),
                                      [&](const model::FieldMatch& m) { return m.field_id == p; });
            if (listed) candidates.push_back(p);
          }
        } else {
          candidates = shape_paths;
        }
      }
    }
    if (!path) {
      outcomes.push_back({LookupRequestOutcome::Unresolved{request.label, capped(std::move(candidates))}});
      continue;
    }
    std::optional<std::string> sample = sample_record_id;
    if (!sample) {
      for (const auto& [record_id, value] : sampled) {
        const json::Value* at = model::lookup_json_pointer(value, *path);
        if (at != nullptr && !at->is_null()) {
          sample = record_id;
          break;
        }
      }
    }
    if (!sample) {
      outcomes.push_back({LookupRequestOutcome::Unresolved{request.label, {}}});
      continue;
    }
    outcomes.push_back({LookupRequestOutcome::Resolved{request.label, *path, std::string(table_id),
                                                       std::string(source_field_id), *sample}});
  }
  return outcomes;
}

std::string lookup_label_for_path(std::string_view path, std::size_t n) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    bool index =
        !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!segment.empty() && !index) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::size_t from = segments.size() > n ? segments.size() - n : 0;
  std::string label;
  for (std::size_t i = from; i < segments.size(); ++i) {
    for (auto word : words_of(segments[i])) {
      std::string lower = model::unicode_lower(word);
      if (lower == "id") {
        word = "ID";
      } else if (word[0] >= 'a' && word[0] <= 'z') {
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
      }
      if (!label.empty()) label += ' ';
      label += word;
    }
  }
  return label;
}

std::vector<SampledPath> sampled_json_paths(std::string_view field_id, const std::vector<RecordRow>& rows) {
  std::vector<std::string> order;
  std::map<std::string, std::string> kinds;
  std::map<std::string, std::size_t> holders;
  for (const auto& row : rows) {
    auto cell = row.fields.find(field_id);
    if (cell == row.fields.end()) continue;
    auto value = cell_json(cell->second);
    if (!value) continue;
    std::vector<std::pair<std::string, std::string>> found;
    walk(*value, "", found);
    for (const auto& [path, kind] : found) {
      auto [it, inserted] = kinds.emplace(path, kind);
      if (inserted)
        order.push_back(path);
      else if (it->second != kind)
        it->second = "mixed";
      ++holders[path];
    }
  }
  double total = static_cast<double>(std::max<std::size_t>(rows.size(), 1));
  std::vector<SampledPath> paths;
  for (const auto& path : order) {
    double coverage = std::round(100.0 * static_cast<double>(holders[path]) / total) / 100.0;
    paths.push_back({path, kinds[path], coverage});
  }
  return paths;
}

Result<FieldDef> resolve_lookup_source(const std::vector<FieldDef>& fields, const std::optional<std::string>& name) {
  if (name) {
    auto field = formula::resolve_formula_field_name(fields, *name);
    if (!field) return fail(ModelError::UnresolvedName{*name, json_valued_labels(fields)});
    return **field;
  }
  std::vector<const FieldDef*> candidates, plain_json;
  for (const auto& f : fields) {
    if (!is_json_valued(f)) continue;
    candidates.push_back(&f);
    if (f.type.kind() == model::FieldTypeKind::Json) plain_json.push_back(&f);
  }
  if (candidates.size() == 1) return *candidates[0];
  if (candidates.size() > 1 && plain_json.size() == 1) return *plain_json[0];
  return fail(ModelError::UnresolvedName{"source_field_id", json_valued_labels(fields)});
}

Result<std::vector<LookupSuggestion>> recommend_lookup_paths(WorkspaceStore& store, std::string_view table_id,
                                                             const std::optional<std::string>& source_field_name) {
  if (!model::is_valid_identifier(table_id)) return invalid_value("table");
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  const auto& fields = (*table)->fields;
  auto source = resolve_lookup_source(fields, source_field_name);
  if (!source) return std::unexpected(source.error());
  auto rows = sample_rows_for_fields(store, **table);
  if (!rows) return std::unexpected(rows.error());

  std::vector<SampledPath> candidates;
  for (auto& entry : sampled_json_paths(source->id, *rows)) {
    if (entry.kind == "array" || entry.kind == "object" || entry.path.starts_with(kReservedResultPrefix)) continue;
    entry.path = first_elements(entry.path);
    candidates.push_back(std::move(entry));
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const SampledPath& a, const SampledPath& b) {
    if (a.coverage != b.coverage) return a.coverage > b.coverage;
    return segment_count(a.path) < segment_count(b.path);
  });

  std::vector<std::string> declared;
  if (const auto* enrichment = source->type.get_if<model::FieldType::Enrichment>()) {
    if (auto method = find_catalog_method(enrichment->config->provider_id, enrichment->config->method_id)) {
      declared = method->output_paths;
    }
  }
  std::set<std::string> existing;
  for (const auto& f : fields) {
    const auto* formula = f.type.get_if<model::FieldType::Formula>();
    if (formula == nullptr) continue;
    auto parts = formula::json_lookup_parts(formula->definition);
    if (parts && parts->source_field_id == source->id) existing.insert(parts->path);
  }

  std::vector<std::string> paths;
  auto take = [&](const std::string& path) {
    if (paths.size() >= kMaxLookupSuggestions || existing.contains(path)) return;
    if (std::find(paths.begin(), paths.end(), path) != paths.end()) return;
    paths.push_back(path);
  };
  for (const auto& path : declared) {
    bool sampled =
        std::any_of(candidates.begin(), candidates.end(), [&](const SampledPath& c) { return c.path == path; });
    if (sampled) take(path);
  }
  for (const auto& c : candidates) {
    if (c.coverage >= kSuggestedCoverage) take(c.path);
  }

  std::set<std::string> field_labels;
  for (const auto& f : fields) field_labels.insert(model::unicode_lower(f.label));
  std::vector<LookupSuggestion> suggestions;
  for (const auto& path : paths) suggestions.push_back({lookup_label_for_path(path, 1), path});
  for (std::size_t i = 0; i < suggestions.size(); ++i) {
    bool clash = field_labels.contains(model::unicode_lower(suggestions[i].label));
    for (std::size_t j = 0; j < suggestions.size() && !clash; ++j) {
      clash = j != i && suggestions[j].label == suggestions[i].label;
    }
    if (clash) suggestions[i].label = lookup_label_for_path(suggestions[i].json_path, 2);
  }
  return suggestions;
}

}  // namespace korvell::storage
