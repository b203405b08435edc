// JSON look-ups and enrichment run states: evaluators and SQL compilers attached to their catalogue rows.
#include "formula/function_api.hpp"

namespace korvell::formula {

void register_json_run_state_functions(FunctionRegistrar& /*registrar*/) {}

}  // namespace korvell::formula
