// ZenRows fetches one page per row with the query the declaration builds.
// It bills every answer that carries a page and keeps working after the
// client gives up, so what its option rules forbid is refused before
// sending: the page address must be a public https endpoint, adaptive mode
// goes with neither JavaScript rendering nor premium proxies, a proxy
// country needs a premium or adaptive proxy, waiting needs rendering, and
// the CSS extractor or the data-type list must be well formed. A scrape
// keeps the page text cut at 50,000 bytes and the trimmed title.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

// True for the boolean true or a text "true" in any ASCII case.
bool zenrows_flag_input(const json::Value& inputs, std::string_view key);
model::ModelResult<void> check_zenrows_input(std::string_view method_id, const json::Value& inputs);
// Invalid "css_extractor": a JSON object text of at most 4,000 bytes whose
// keys and values are non-blank texts.
model::ModelResult<void> zenrows_css_extractor_check(const json::Value& inputs);
// Invalid "outputs": "*" or a comma list of the twelve data types.
model::ModelResult<void> zenrows_outputs_check(const json::Value& inputs);
// {"content", "title"} of a scrape answer; never fails.
json::Value zenrows_scrape_record(const json::Value& answer);

class ZenRowsProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

 protected:
  model::ModelResult<void> check_input(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
};

}  // namespace korvell::connectors
