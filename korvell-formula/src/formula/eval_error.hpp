// FormulaEvalError: the failures of evaluating a formula, each with a fixed
// display text. Kept small (a kind and a shared payload) because every
// evaluation step returns a result that may hold one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formula/token.hpp"
#include "formula/value.hpp"

namespace korvell::formula {

enum class FormulaEvalErrorKind : std::uint8_t {
  MissingField,         // "missing field '{}'"
  OperandMismatch,      // "cannot apply {} to {} and {}"
  ConditionNotBoolean,  // "IF condition must be boolean, got {}"
  UnknownFunction,      // "unknown function '{}'"
  TypeMismatch,         // "{} expects {}, got {}"
  InvalidJsonLookup,    // "invalid JSON lookup source or path"
  ResultTooLarge,       // "result is {} bytes, over the {} byte cell limit"
  BudgetExceeded,       // "row formula budget exceeded after {} steps"
  DepthExceeded,        // "evaluation depth {} exceeded"
};

class FormulaEvalError {
 public:
  static FormulaEvalError missing_field(std::string field_id);
  static FormulaEvalError operand_mismatch(BinOp op, FormulaValue left, FormulaValue right);
  static FormulaEvalError condition_not_boolean(FormulaValue value);
  static FormulaEvalError unknown_function(std::string name);
  static FormulaEvalError type_mismatch(std::string function, std::string expected, FormulaValue value);
  static FormulaEvalError invalid_json_lookup();
  static FormulaEvalError result_too_large(std::uint64_t bytes);
  static FormulaEvalError budget_exceeded(std::uint64_t steps);
  static FormulaEvalError depth_exceeded(std::uint32_t depth);

  FormulaEvalErrorKind kind() const { return kind_; }
  // Field id (MissingField) or function name (UnknownFunction, TypeMismatch).
  const std::string& name() const;
  // The count of ResultTooLarge, BudgetExceeded and DepthExceeded.
  std::uint64_t count() const { return count_; }

  std::string to_string() const;
  bool operator==(const FormulaEvalError& other) const { return to_string() == other.to_string(); }

 private:
  struct Detail {
    std::string name;
    std::string expected;
    BinOp op = BinOp::Add;
    FormulaValue first;
    FormulaValue second;
  };
  FormulaEvalError(FormulaEvalErrorKind kind, std::shared_ptr<const Detail> detail, std::uint64_t count)
      : kind_(kind), count_(count), detail_(std::move(detail)) {}

  FormulaEvalErrorKind kind_;
  std::uint64_t count_ = 0;
  std::shared_ptr<const Detail> detail_;
};

}  // namespace korvell::formula
