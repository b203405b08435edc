// load_declaration: the text of one connector declaration file (UTF-8 JSON,
// format 2) to its checked ConnectorDeclaration, or to exactly one problem.
// The text is parsed, its format checked, and the load passes run in a fixed
// order; the first problem ends the load and nothing of the declaration
// survives it.
#pragma once

#include <string_view>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/problem.hpp"
#include "connectors/declaration/written_reading.hpp"

namespace korvell::connectors {

Checked<ConnectorDeclaration> load_declaration(std::string_view text);

// Puts the written texts of examples and defaults in place of the parsed ones,
// pairing inputs by position; `place` is the pointer of the input list.
Checked<std::vector<CatalogInput>> apply_written_inputs(std::vector<CatalogInput> inputs,
                                                        const std::vector<WrittenInput>& written,
                                                        std::string_view place);

}  // namespace korvell::connectors
