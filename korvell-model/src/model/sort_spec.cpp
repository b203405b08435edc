#include "model/sort_spec.hpp"

namespace korvell::model {

std::string_view sort_direction_name(SortDirection d) { return d == SortDirection::Asc ? "asc" : "desc"; }

}  // namespace korvell::model
