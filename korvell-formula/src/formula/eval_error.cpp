#include "formula/eval_error.hpp"

#include <fmt/format.h>

namespace korvell::formula {
namespace {
const std::string kEmpty;
}

FormulaEvalError FormulaEvalError::missing_field(std::string field_id) {
  return {FormulaEvalErrorKind::MissingField, std::make_shared<const Detail>(Detail{std::move(field_id)}), 0};
}

FormulaEvalError FormulaEvalError::operand_mismatch(BinOp op, FormulaValue left, FormulaValue right) {
  return {FormulaEvalErrorKind::OperandMismatch,
          std::make_shared<const Detail>(Detail{{}, {}, op, std::move(left), std::move(right)}), 0};
}

FormulaEvalError FormulaEvalError::condition_not_boolean(FormulaValue value) {
  return {FormulaEvalErrorKind::ConditionNotBoolean,
          std::make_shared<const Detail>(Detail{{}, {}, BinOp::Add, std::move(value), {}}), 0};
}

FormulaEvalError FormulaEvalError::unknown_function(std::string name) {
  return {FormulaEvalErrorKind::UnknownFunction, std::make_shared<const Detail>(Detail{std::move(name)}), 0};
}

FormulaEvalError FormulaEvalError::type_mismatch(std::string function, std::string expected, FormulaValue value) {
  return {FormulaEvalErrorKind::TypeMismatch,
          std::make_shared<const Detail>(
              Detail{std::move(function), std::move(expected), BinOp::Add, std::move(value), {}}),
          0};
}

FormulaEvalError FormulaEvalError::invalid_json_lookup() {
  return {FormulaEvalErrorKind::InvalidJsonLookup, nullptr, 0};
}

FormulaEvalError FormulaEvalError::result_too_large(std::uint64_t bytes) {
  return {FormulaEvalErrorKind::ResultTooLarge, nullptr, bytes};
}

FormulaEvalError FormulaEvalError::budget_exceeded(std::uint64_t steps) {
  return {FormulaEvalErrorKind::BudgetExceeded, nullptr, steps};
}

FormulaEvalError FormulaEvalError::depth_exceeded(std::uint32_t depth) {
  return {FormulaEvalErrorKind::DepthExceeded, nullptr, depth};
}

const std::string& FormulaEvalError::name() const { return detail_ ? detail_->name : kEmpty; }

std::string FormulaEvalError::to_string() const {
  switch (kind_) {
    case FormulaEvalErrorKind::MissingField:
      return fmt::format("missing field '{}'", detail_->name);
    case FormulaEvalErrorKind::OperandMismatch:
      return fmt::format("cannot apply {} to {} and {}", bin_op_symbol(detail_->op), value_debug(detail_->first),
                         value_debug(detail_->second));
    case FormulaEvalErrorKind::ConditionNotBoolean:
      return fmt::format("IF condition must be boolean, got {}", value_debug(detail_->first));
    case FormulaEvalErrorKind::UnknownFunction:
      return fmt::format("unknown function '{}'", detail_->name);
    case FormulaEvalErrorKind::TypeMismatch:
      return fmt::format("{} expects {}, got {}", detail_->name, detail_->expected, value_debug(detail_->first));
    case FormulaEvalErrorKind::InvalidJsonLookup:
      return "invalid JSON lookup source or path";
    case FormulaEvalErrorKind::ResultTooLarge:
      return fmt::format("result is {} bytes, over the {} byte cell limit", count_, kCellLimitBytes);
    case FormulaEvalErrorKind::BudgetExceeded:
      return fmt::format("row formula budget exceeded after {} steps", count_);
    case FormulaEvalErrorKind::DepthExceeded:
      return fmt::format("evaluation depth {} exceeded", count_);
  }
  return {};
}

}  // namespace korvell::formula
