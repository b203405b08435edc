#include "formula/json_path.hpp"

namespace korvell::formula {

model::ModelResult<void> validate_json_path(std::string_view path) {
  const auto refused = [] { return std::unexpected(model::ModelError::invalid_value("json path")); };
  if (path.empty() || path.size() > kMaxJsonPathBytes || path.front() != '/') return refused();
  if (path.find("..") != std::string_view::npos) return refused();
  // Every segment after the leading "/" must be non-empty: no "//", no
  // trailing "/" and not "/" alone.
  if (path.size() == 1 || path.back() == '/' || path.find("//") != std::string_view::npos) return refused();
  return {};
}

}  // namespace korvell::formula
