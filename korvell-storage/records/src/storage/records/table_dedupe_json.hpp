// The stored JSON form of a table's deduplication settings, kept in the
// table's dedupe record and in the "dedupe" member of its sync operation:
//
//   {"enabled": true, "tiers": [["email"], ["name", "company"]], "keep_newest": false}
//
// All three members are always written, in this order; all three are required
// when read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/table_dedupe.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

std::string table_dedupe_to_json(const model::TableDedupe& dedupe);
platform::json::Value table_dedupe_to_value(const model::TableDedupe& dedupe);

std::expected<model::TableDedupe, platform::json::Error> table_dedupe_from_json(std::string_view text);
std::expected<model::TableDedupe, platform::json::Error> table_dedupe_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

}  // namespace korvell::storage::json_forms
