// Small builders of interface documents for the writer tests.
#pragma once

#include <limits>
#include <string>

#include "contract/interface/interface_document.hpp"
#include "platform/json/read.hpp"

namespace korvell::contract::testing {

inline AggregateExpression number_expr(double value) { return AggregateExpression{NumberExpression{value}}; }

inline AggregateExpression binary_expr(BinaryOperator op, AggregateExpression left, AggregateExpression right) {
  return AggregateExpression{BinaryExpression{op, model::Indirect<AggregateExpression>(std::move(left)),
                                              model::Indirect<AggregateExpression>(std::move(right))}};
}

inline AggregateSpec count_query(std::string table_id = "t1", std::uint64_t limit = 50) {
  AggregateSpec spec;
  spec.source.table_id = std::move(table_id);
  spec.metrics.push_back(Metric{MetricOperation::Count, std::nullopt, std::nullopt, "Rows", std::nullopt});
  spec.limit = limit;
  return spec;
}

inline InterfaceBlock block(std::string id, InterfaceBlockContent content, std::int64_t position = 0) {
  InterfaceBlock out;
  out.id = std::move(id);
  out.title = "Title";
  out.position = position;
  out.content = std::move(content);
  return out;
}

inline platform::json::Value parse(std::string_view text) {
  auto parsed = platform::json::parse(text);
  return parsed ? *parsed : platform::json::Value("unparsable test input");
}

}  // namespace korvell::contract::testing
