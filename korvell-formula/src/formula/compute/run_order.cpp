#include "formula/compute/run_order.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "formula/parser.hpp"

namespace korvell::formula {

std::vector<std::string> enrichment_field_inputs(std::span<const model::FieldDef> fields, std::string_view field_id,
                                                 const EnrichmentReadsFn& reads) {
  const model::FieldDef* field = model::find_field(fields, field_id);
  if (field == nullptr) return {};
  auto read = reads(*field);
  if (!read) return {};
  std::vector<std::string> direct = read->binding_fields;
  direct.insert(direct.end(), read->request_fields.begin(), read->request_fields.end());
  if (read->run_condition) {
    if (auto expr = parse_formula(*read->run_condition)) {
      for (const auto& ref : formula_field_refs(*expr)) direct.push_back(ref);
    }
  }
  const FormulaPlan plan = compile_table_formulas(fields);
  auto closure = fields_with_formula_inputs(plan, direct);
  std::erase(closure, std::string(field_id));
  return closure;
}

model::ModelResult<std::vector<DependencyNode>> order_dependencies(std::span<const model::FieldDef> fields,
                                                                   std::span<const std::string> run_ids,
                                                                   const EnrichmentReadsFn& reads) {
  std::vector<std::string> ids(run_ids.begin(), run_ids.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const auto position = [&](const std::string& id) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].id == id) return i;
    }
    return fields.size();  // unknown ids last, in byte order among themselves
  };
  std::stable_sort(ids.begin(), ids.end(),
                   [&](const std::string& a, const std::string& b) { return position(a) < position(b); });

  const std::set<std::string> in_run(ids.begin(), ids.end());
  std::vector<DependencyNode> waiting;
  for (const auto& id : ids) {
    DependencyNode node{id, {}};
    for (auto& input : enrichment_field_inputs(fields, id, reads)) {
      if (in_run.contains(input)) node.depends_on.push_back(std::move(input));
    }
    waiting.push_back(std::move(node));
  }

  std::vector<DependencyNode> ordered;
  std::set<std::string> emitted;
  while (!waiting.empty()) {
    auto ready = std::find_if(waiting.begin(), waiting.end(), [&](const DependencyNode& node) {
      return std::all_of(node.depends_on.begin(), node.depends_on.end(),
                         [&](const std::string& d) { return emitted.contains(d); });
    });
    if (ready == waiting.end()) return std::unexpected(model::ModelError::invalid_value("run dependency cycle"));
    emitted.insert(ready->field_id);
    ordered.push_back(std::move(*ready));
    waiting.erase(ready);
  }
  return ordered;
}

std::vector<std::string> upstream_enrichment_fields(std::span<const model::FieldDef> fields, std::string_view field_id,
                                                    const EnrichmentReadsFn& reads) {
  std::set<std::string> result{std::string(field_id)};
  std::vector<std::string> stack{std::string(field_id)};
  while (!stack.empty()) {
    const std::string id = std::move(stack.back());
    stack.pop_back();
    for (const auto& input : enrichment_field_inputs(fields, id, reads)) {
      const model::FieldDef* field = model::find_field(fields, input);
      if (field == nullptr || !reads(*field)) continue;
      if (result.insert(input).second) stack.push_back(input);
    }
  }
  return {result.begin(), result.end()};
}

std::vector<std::string> required_input_source_fields(const model::FieldDef& field, const FormulaPlan& plan,
                                                      const EnrichmentReadsFn& reads) {
  auto read = reads(field);
  if (!read) return {};
  std::vector<std::string> out;
  for (const auto& id : read->required_binding_fields) {
    if (plan.entry(id) == nullptr) {
      out.push_back(id);
      continue;
    }
    const std::vector<std::string> start{id};
    for (auto& behind : fields_with_formula_inputs(plan, start)) {
      if (plan.entry(behind) == nullptr) out.push_back(std::move(behind));
    }
  }
  return out;
}

}  // namespace korvell::formula
