#include "connectors/declaration/problem.hpp"

#include <fmt/format.h>

namespace korvell::connectors {

DeclarationProblem problem_at(std::string pointer, std::string message) {
  if (pointer.empty()) pointer = "/";
  return {std::move(pointer), std::move(message)};
}

DeclarationProblem reader_problem(std::string pointer, const platform::json::Error& error) {
  return problem_at(std::move(pointer), error.to_string());
}

std::string child_pointer(std::string_view parent, std::string_view key) { return fmt::format("{}/{}", parent, key); }

std::string child_pointer(std::string_view parent, std::size_t index) { return fmt::format("{}/{}", parent, index); }

}  // namespace korvell::connectors
