// LeadMagic's reading of its refusals: a 400 validation error names its
// reason ("input_missing" for the one detail text that says the company is
// missing, else "provider_validation") and carries a detail the user sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

std::optional<std::string> leadmagic_error_class(std::uint16_t status, const json::Value& answer);
// The trimmed "detail" of a validation error; none otherwise or when blank.
std::optional<std::string> leadmagic_error_message(std::uint16_t status, const json::Value& answer);

class LeadMagicProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;
  std::optional<std::string> error_class_from_answer(std::uint16_t status, const json::Value& answer) const override;
  std::optional<std::string> error_message_from_answer(std::uint16_t status, const json::Value& answer) const override;
};

}  // namespace korvell::connectors
