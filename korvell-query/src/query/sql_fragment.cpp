#include "query/sql_fragment.hpp"

namespace korvell::query {

SqlFragment join_fragments(const std::vector<SqlFragment>& parts, std::string_view separator) {
  SqlFragment out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.sql += separator;
    out.sql += parts[i].sql;
    append_params(out.params, parts[i].params);
  }
  return out;
}

}  // namespace korvell::query
