// Blitz: its searches are checked against their filter trees, its lookups
// take a LinkedIn address that must really point at LinkedIn, and lookup
// answers become records with the person's or company's main fields lifted.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

inline constexpr std::string_view kLinkedinDomain = "linkedin.com";

bool is_linkedin_address(std::string_view address);
// None for a method Blitz does not know.
std::optional<model::ModelResult<json::Value>> blitz_request_body(std::string_view method_id,
                                                                  const json::Value& inputs);
// None for the searches: the declared extraction builds their record.
std::optional<json::Value> blitz_lookup_answer(std::string_view method_id, const json::Value& answer);

class BlitzProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

  std::optional<json::Value> published_input_schema(std::string_view method_id) const override;

 protected:
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
};

}  // namespace korvell::connectors
