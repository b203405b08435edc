#include "storage/tables/reads/sql_params_binding.hpp"

namespace korvell::storage {

Result<int> bind_sql_params(Statement& statement, int first_index, const query::SqlParams& params) {
  int index = first_index;
  for (const auto& p : params) {
    Result<void> bound;
    if (const auto* t = p.if_text()) {
      bound = statement.bind(index, std::string_view(*t));
    } else if (const auto* r = p.if_real()) {
      bound = statement.bind_double(index, *r);
    } else if (const auto* b = p.if_boolean()) {
      bound = statement.bind(index, std::int64_t{*b ? 1 : 0});
    } else {
      bound = statement.bind_null(index);
    }
    if (!bound) return std::unexpected(bound.error());
    ++index;
  }
  return index;
}

}  // namespace korvell::storage
