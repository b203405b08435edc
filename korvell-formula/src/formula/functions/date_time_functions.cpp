// Date and time functions: evaluators and SQL compilers attached to their catalogue rows.
#include "formula/function_api.hpp"

namespace korvell::formula {

void register_date_time_functions(FunctionRegistrar& /*registrar*/) {}

}  // namespace korvell::formula
