#include "storage/enrichment/table_methods/answer_cells.hpp"

#include "platform/json/write.hpp"

namespace korvell::storage {

inline constexpr int kTableMethodHttpStatus = 200;

Result<std::vector<AnswerCell>> table_method_answer_cells(const std::vector<MethodAnswer>& answers,
                                                          const CatalogMethod& method) {
  std::vector<AnswerCell> cells;
  for (const auto& [record_id, answer] : answers) {
    auto copy = answer;
    if (copy.is_object()) {
      copy.as_object().set("http_status", kTableMethodHttpStatus);
      copy = attach_result_markers(std::move(copy), classify_method_answer(method, kTableMethodHttpStatus, answer));
    }
    std::string text;
    try {
      text = platform::json::write(copy);
    } catch (...) {
      return invalid_value("enrichment answer");
    }
    cells.push_back({record_id, model::CellValue::json(std::move(text))});
  }
  return cells;
}

}  // namespace korvell::storage
