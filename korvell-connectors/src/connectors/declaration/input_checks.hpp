// Checks of a method's inputs, its result path and its output paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/problem.hpp"

namespace korvell::connectors {

// Each text must be a pointer; the empty text is refused.
Checked<std::vector<std::string>> json_pointer_list(std::vector<std::string> texts, std::string_view place);
// `object_names` are the names of the file's objects.
Checked<std::vector<CatalogInput>> check_inputs(std::vector<InputFile> inputs, std::string_view place,
                                                const std::vector<std::string>& object_names);
Checked<std::string> check_result_path(std::string_view method_place, std::string text);
// The compact JSON text of a value: no white space, members in file order,
// numbers exactly as written.
std::string json_text(const json::Value& value);

}  // namespace korvell::connectors
