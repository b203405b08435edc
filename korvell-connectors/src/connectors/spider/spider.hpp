// Spider fetches one page per row. Its request body comes from code: the
// page address (a public https endpoint) and the fetch options, where the
// mode "smart" is sent as no mode and the return format defaults to
// "markdown". Its answer is a list of pages of which only the first is read.
#pragma once

#include <optional>
#include <string>

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

struct SpiderScrapeOptions {
  std::optional<std::string> mode;   // "http", "chrome" or "SmartMode"
  std::optional<std::string> proxy;  // "residential", "mobile" or "isp"
  std::string return_format = "markdown";
  bool operator==(const SpiderScrapeOptions&) const = default;
};

// Invalid "request", "proxy" or "return_format" for a text outside its words.
model::ModelResult<SpiderScrapeOptions> spider_scrape_options(const json::Value& inputs);
// "url" as a public page address, then the options.
model::ModelResult<void> check_spider_input(const json::Value& inputs);
model::ModelResult<json::Value> spider_request_body(const json::Value& inputs);
// {"url", "status", "content"} of the first page; ProviderTransport
// "provider_invalid_success_body" for no page, a page error or a page status
// outside 200..299.
model::ModelResult<json::Value> spider_answer(const json::Value& answer);

class SpiderProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

 protected:
  model::ModelResult<void> check_input(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
};

}  // namespace korvell::connectors
