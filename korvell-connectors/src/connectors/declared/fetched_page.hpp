// The one check of every page address handed to a provider that fetches it
// (Spider, ZenRows, Exa contents, Apify's website crawl): the provider's
// servers go there on our behalf, so the address must be a public https
// endpoint, as for a custom HTTP method.
#pragma once

#include <string>
#include <string_view>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

// The trimmed address, or invalid "custom http endpoint".
model::ModelResult<std::string> checked_page_address(std::string_view address);

// The input `key` as a non-blank text (else invalid "<key>"), then checked
// as above.
model::ModelResult<std::string> page_address_input(const platform::json::Value& inputs, std::string_view key);

}  // namespace korvell::connectors
