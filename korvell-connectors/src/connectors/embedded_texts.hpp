// The texts compiled into the program: each provider's declaration file and
// the method contract history, byte for byte (final line feed included).
#pragma once

#include <span>
#include <string_view>

namespace korvell::connectors {

struct EmbeddedDeclaration {
  std::string_view provider;  // the file name without ".json"
  std::string_view text;
};

// In ascending order of the provider ids.
std::span<const EmbeddedDeclaration> embedded_declarations();

// The method contract history: for every declared method (and the built-in
// provider's), each version of its input contract. Kept as text; nothing in
// the program reads it.
std::string_view method_contract_history_text();

}  // namespace korvell::connectors
