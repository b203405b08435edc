// Date arithmetic functions: evaluators and SQL compilers attached to their catalogue rows.
#include "formula/function_api.hpp"

namespace korvell::formula {

void register_date_arithmetic_functions(FunctionRegistrar& /*registrar*/) {}

}  // namespace korvell::formula
