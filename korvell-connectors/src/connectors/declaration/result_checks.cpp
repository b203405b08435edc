#include "connectors/declaration/result_checks.hpp"

#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/output_checks.hpp"

namespace korvell::connectors {

namespace {

constexpr std::uint16_t kLowestSettledStatus = 300;
constexpr std::uint16_t kHighestSettledStatus = 599;

Checked<DeclaredResult> convert_result(const platform::json::Value& value, const std::string& r) {
  auto read = read_result_file(value, kDocument);
  if (!read) return std::unexpected(reader_problem(r, read.error()));
  if (read->rules.empty()) return std::unexpected(problem_at(child_pointer(r, "rules"), "at least one rule"));

  DeclaredResult result;
  result.capability = read->capability;
  result.source = std::move(read->source);
  const std::string fields_place = child_pointer(r, "fields");
  for (std::size_t i = 0; i < read->fields.size(); ++i) {
    auto from = json_pointer(std::move(read->fields[i].second), child_pointer(child_pointer(fields_place, i), "from"));
    if (!from) return std::unexpected(std::move(from.error()));
    result.fields.push_back(connector_kit::ResultField{std::move(read->fields[i].first), std::move(*from)});
  }
  const std::string rules_place = child_pointer(r, "rules");
  for (std::size_t i = 0; i < read->rules.size(); ++i) {
    RuleFile& rule = read->rules[i];
    auto at = json_pointer(std::move(rule.at), child_pointer(child_pointer(rules_place, i), "at"));
    if (!at) return std::unexpected(std::move(at.error()));
    result.rules.push_back(ResultRule{std::move(*at), std::move(rule.test), rule.answer_class, rule.billable});
  }
  const std::string settled_place = child_pointer(r, "settled");
  for (std::size_t i = 0; i < read->settled.size(); ++i) {
    SettledFile& settled = read->settled[i];
    const std::string s = child_pointer(settled_place, i);
    if (settled.status < kLowestSettledStatus || settled.status > kHighestSettledStatus) {
      return std::unexpected(problem_at(child_pointer(s, "status"), "a 3xx, 4xx or 5xx status"));
    }
    SettledAnswer rule{settled.status, std::nullopt, settled.answer_class};
    if (settled.code) {
      auto at = json_pointer(std::move(settled.code->at), child_pointer(child_pointer(s, "code"), "at"));
      if (!at) return std::unexpected(std::move(at.error()));
      rule.code = AnswerMatch{std::move(*at), std::move(settled.code->equals)};
    }
    result.settled.push_back(std::move(rule));
  }
  return result;
}

}  // namespace

Checked<ResultTable> convert_results(const std::map<std::string, platform::json::Value>& results) {
  ResultTable table;
  for (const auto& [name, value] : results) {
    auto result = convert_result(value, child_pointer("/results", name));
    if (!result) return std::unexpected(std::move(result.error()));
    table.emplace(name, std::make_shared<const DeclaredResult>(std::move(*result)));
  }
  return table;
}

}  // namespace korvell::connectors
