// Number functions: evaluators and SQL compilers attached to their catalogue
// rows. ROUND refuses values that are not numbers; the others give blank for
// anything that is not a usable (finite) number.
#include <array>
#include <cmath>
#include <string>

#include "formula/functions/argument_text.hpp"
#include "formula/sql_rule_functions.hpp"
#include "model/number_text.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

std::optional<double> finite_number(const FormulaValue& value) {
  const double* number = value.if_number();
  if (number == nullptr || !std::isfinite(*number)) return std::nullopt;
  return *number;
}

FormulaEvalResult number_or_blank(double value) {
  if (!std::isfinite(value)) return blank();
  return FormulaValue::number(value);
}

std::expected<int, FormulaEvalError> digits_argument(std::string_view function, FormulaArgs args) {
  if (args.size() < 2) return 0;
  auto digits = whole_number_in(args[1], 0, 10);
  if (!digits) return std::unexpected(type_mismatch(function, "digits from 0 to 10", args[1]));
  return static_cast<int>(*digits);
}

// Half away from zero on the shortest decimal text of the magnitude, so the
// number the user sees is the one rounded (2.675 -> 2.68).
double round_on_decimal_text(double value, int digits) {
  const std::string text = model::number_to_shortest_text(std::fabs(value));
  const std::size_t point = text.find('.');
  if (point == std::string::npos || text.size() - point - 1 <= static_cast<std::size_t>(digits)) return value;
  std::string kept = text.substr(0, point) + text.substr(point + 1, static_cast<std::size_t>(digits));
  if (text[point + 1 + static_cast<std::size_t>(digits)] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  if (digits > 0) kept.insert(kept.size() - static_cast<std::size_t>(digits), ".");
  auto parsed = model::parse_decimal_f64(kept);
  if (!parsed) return value;
  return std::copysign(*parsed, value);
}

FormulaEvalResult eval_round(FormulaArgs args) {
  auto digits = digits_argument("ROUND", args);
  if (!digits) return std::unexpected(digits.error());
  const FormulaValue& value = args[0];
  if (value.is_null()) return blank();
  if (!value.is_number()) return std::unexpected(type_mismatch("ROUND", "a number", value));
  if (!std::isfinite(value.as_number())) return value;
  return FormulaValue::number(round_on_decimal_text(value.as_number(), *digits));
}

template <bool Up>
FormulaEvalResult eval_round_directed(FormulaArgs args) {
  auto digits = digits_argument(Up ? "ROUNDUP" : "ROUNDDOWN", args);
  if (!digits) return std::unexpected(digits.error());
  auto number = finite_number(args[0]);
  if (!number) return blank();
  const double scale = std::pow(10.0, *digits);
  // Snapping to nine decimals removes binary noise: 1.1 * 100 is 110.00000000000001.
  const double snapped = std::round(std::fabs(*number) * scale * 1e9) / 1e9;
  const double whole = Up ? std::ceil(snapped) : std::floor(snapped);
  return FormulaValue::number(std::copysign(whole / scale, *number));
}

template <double (*Op)(double)>
FormulaEvalResult eval_unary(FormulaArgs args) {
  auto number = finite_number(args[0]);
  if (!number) return blank();
  return FormulaValue::number(Op(*number));
}

double magnitude(double x) { return std::fabs(x); }
double ceiling(double x) { return std::ceil(x); }
double floor_of(double x) { return std::floor(x); }

FormulaEvalResult eval_mod(FormulaArgs args) {
  if (args.size() != 2) return blank();
  auto number = finite_number(args[0]);
  auto divisor = finite_number(args[1]);
  if (!number || !divisor || *divisor == 0.0) return blank();
  return number_or_blank(*number - *divisor * std::floor(*number / *divisor));
}

FormulaEvalResult eval_power(FormulaArgs args) {
  if (args.size() != 2) return blank();
  auto number = finite_number(args[0]);
  auto exponent = finite_number(args[1]);
  if (!number || !exponent) return blank();
  return number_or_blank(std::pow(*number, *exponent));
}

FormulaEvalResult eval_sqrt(FormulaArgs args) {
  auto number = finite_number(args[0]);
  if (!number) return blank();
  return number_or_blank(std::sqrt(*number));
}

FormulaEvalResult eval_log(FormulaArgs args) {
  auto number = finite_number(args[0]);
  if (!number) return blank();
  if (args.size() == 1) return number_or_blank(std::log10(*number));
  auto base = finite_number(args[1]);
  if (!base) return blank();
  return number_or_blank(std::log(*number) / std::log(*base));
}

enum class Aggregate { Min, Max, Sum, Average };

template <Aggregate Kind>
FormulaEvalResult eval_aggregate(FormulaArgs args) {
  double result = Kind == Aggregate::Min ? INFINITY : Kind == Aggregate::Max ? -INFINITY : -0.0;
  std::size_t count = 0;
  for (const auto& arg : args) {
    auto number = finite_number(arg);
    if (!number) continue;
    ++count;
    if constexpr (Kind == Aggregate::Min) {
      if (count == 1 || *number < result) result = *number;
    } else if constexpr (Kind == Aggregate::Max) {
      if (count == 1 || *number > result) result = *number;
    } else {
      result += *number;
    }
  }
  if (count == 0) return blank();
  if constexpr (Kind == Aggregate::Average) result /= static_cast<double>(count);
  return FormulaValue::number(result);
}

// ---- SQL forms ----

// SQLite rounds the binary fraction (ROUND(1.005, 2) is 1), so the SQL form
// runs ROUND's own rounding on the decimal text.
std::optional<std::string> sql_round(FormulaSqlArgs args) {
  if (args.size() == 1)
    return sql_rule_call("ROUND", std::array<TypedSql, 2>{args[0], TypedSql{"0", SqlValueKind::Number}});
  if (args.size() == 2) return sql_rule_call("ROUND", args);
  return std::nullopt;
}

template <const char* Name>
std::optional<std::string> sql_call1(FormulaSqlArgs args) {
  if (args.size() != 1) return std::nullopt;
  return std::string(Name) + "(" + args[0].sql + ")";
}
constexpr char kAbs[] = "ABS";
constexpr char kCeil[] = "CEIL";
constexpr char kFloor[] = "FLOOR";

template <const char* Name>
std::optional<std::string> sql_aggregate(FormulaSqlArgs args) {
  if (args.empty()) return std::nullopt;
  std::string values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) values += ", ";
    values += "(CAST(" + args[i].sql + " AS DOUBLE PRECISION))";
  }
  return "(SELECT " + std::string(Name) + "(column1) FROM (VALUES " + values + ") AS formula_args)";
}
constexpr char kMin[] = "MIN";
constexpr char kMax[] = "MAX";
constexpr char kSum[] = "SUM";
constexpr char kAvg[] = "AVG";

}  // namespace

void register_number_functions(FunctionRegistrar& registrar) {
  registrar.add("ROUND", eval_round, sql_round);
  registrar.add("ROUNDUP", eval_round_directed<true>);
  registrar.add("ROUNDDOWN", eval_round_directed<false>);
  registrar.add("ABS", eval_unary<magnitude>, sql_call1<kAbs>);
  registrar.add("CEILING", eval_unary<ceiling>, sql_call1<kCeil>);
  registrar.add("FLOOR", eval_unary<floor_of>, sql_call1<kFloor>);
  registrar.add("INT", eval_unary<floor_of>, sql_call1<kFloor>);
  registrar.add("MOD", eval_mod);
  registrar.add("POWER", eval_power);
  registrar.add("SQRT", eval_sqrt);
  registrar.add("LOG", eval_log);
  registrar.add("MIN", eval_aggregate<Aggregate::Min>, sql_aggregate<kMin>);
  registrar.add("MAX", eval_aggregate<Aggregate::Max>, sql_aggregate<kMax>);
  registrar.add("SUM", eval_aggregate<Aggregate::Sum>, sql_aggregate<kSum>);
  registrar.add("AVERAGE", eval_aggregate<Aggregate::Average>, sql_aggregate<kAvg>);
}

}  // namespace korvell::formula
