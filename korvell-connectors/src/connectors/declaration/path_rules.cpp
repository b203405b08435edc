#include "connectors/declaration/path_rules.hpp"

namespace korvell::connectors {

bool has_query_or_fragment(std::string_view text) { return text.find_first_of("?#") != std::string_view::npos; }

bool is_request_path(std::string_view path) {
  return !path.empty() && path.front() == '/' && !has_query_or_fragment(path);
}

}  // namespace korvell::connectors
