// Apify: every call starts a run of a ready-made Actor that the user's
// account pays for and waits for its items, so each run is bounded before it
// starts: one to three search terms of at most 50 places, and a website
// crawl of 1 to 20 pages (5 by default) at depth one that starts at a public
// https address. A 408 means the run goes on without us: the answer is lost.
#pragma once

#include <cstdint>
#include <optional>

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

// Absent, a whole number from 1 to `bound`, or invalid "<key>".
model::ModelResult<std::optional<std::int64_t>> apify_integer_input(const json::Value& inputs, std::string_view key,
                                                                    std::int64_t bound);
model::ModelResult<void> check_apify_input(std::string_view method_id, const json::Value& inputs);
// None for every method but "website_contacts".
model::ModelResult<std::optional<json::Value>> apify_request_body(std::string_view method_id,
                                                                  const json::Value& inputs);
// The trimmed "/error/message" of a 400 answer.
std::optional<std::string> apify_error_message(std::uint16_t status, const json::Value& answer);

class ApifyProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;
  connector_kit::ProviderErrorClass declared_error_class(std::optional<std::uint16_t> status,
                                                         const json::Value* answer) const override;
  std::optional<std::string> error_message_from_answer(std::uint16_t status, const json::Value& answer) const override;

 protected:
  model::ModelResult<void> check_input(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
};

}  // namespace korvell::connectors
