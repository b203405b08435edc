#include "connectors/declaration/output_checks.hpp"

#include <fmt/format.h>

#include "connectors/declaration/file_records.hpp"

namespace korvell::connectors {

Checked<std::string> json_pointer(std::string text, std::string_view place) {
  if (!text.empty() && text.front() == '/') return text;
  return std::unexpected(problem_at(std::string(place), "a JSON pointer starts with `/`"));
}

Checked<AnswerMatch> check_answer_match(const platform::json::Value& value, std::string_view place) {
  auto match = read_match_file(value, kDocument);
  if (!match) return std::unexpected(reader_problem(std::string(place), match.error()));
  auto at = json_pointer(std::move(match->at), child_pointer(place, "at"));
  if (!at) return std::unexpected(std::move(at.error()));
  return AnswerMatch{std::move(*at), std::move(match->equals)};
}

Checked<std::vector<VendorError>> check_vendor_errors(const std::vector<platform::json::Value>& values,
                                                      std::string_view place) {
  std::vector<VendorError> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string element = child_pointer(place, i);
    auto read = read_error_file(values[i], kDocument);
    if (!read) return std::unexpected(reader_problem(element, read.error()));
    if (read->status < 400 || read->status > 599) {
      return std::unexpected(problem_at(child_pointer(element, "status"), "a 4xx or 5xx status"));
    }
    if (!is_vendor_error_class(read->error_class)) {
      return std::unexpected(problem_at(
          child_pointer(element, "class"),
          fmt::format("`{}` is not a vendor answer", connector_kit::provider_error_wire_word(read->error_class))));
    }
    VendorError error{read->status, read->error_class, std::nullopt};
    if (read->body && !read->body->is_null()) {
      auto body = check_answer_match(*read->body, child_pointer(element, "body"));
      if (!body) return std::unexpected(std::move(body.error()));
      error.body = std::move(*body);
    }
    out.push_back(std::move(error));
  }
  return out;
}

Checked<std::vector<OutputField>> check_outputs(const std::vector<platform::json::Value>& values,
                                                std::string_view place) {
  std::vector<OutputField> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string element = child_pointer(place, i);
    auto read = read_output_file(values[i], kDocument);
    if (!read) return std::unexpected(reader_problem(element, read.error()));
    if (read->from.empty()) return std::unexpected(problem_at(child_pointer(element, "from"), "at least one pointer"));
    const std::string from_place = child_pointer(element, "from");
    for (std::size_t j = 0; j < read->from.size(); ++j) {
      // The empty text stands for the whole answer.
      if (read->from[j].empty()) continue;
      auto pointer = json_pointer(read->from[j], child_pointer(from_place, j));
      if (!pointer) return std::unexpected(std::move(pointer.error()));
    }
    const std::string kind_place = child_pointer(element, "kind");
    auto kind = read_output_kind(read->kind, kDocument);
    if (!kind) return std::unexpected(reader_problem(kind_place, kind.error()));
    if (const auto* join = std::get_if<connector_kit::OutputJoin>(&*kind); join != nullptr && !join->pointer.empty()) {
      auto pointer = json_pointer(join->pointer, child_pointer(kind_place, "join"));
      if (!pointer) return std::unexpected(std::move(pointer.error()));
    }
    out.push_back(OutputField{std::move(read->to), std::move(*kind), std::move(read->from)});
  }
  return out;
}

}  // namespace korvell::connectors
