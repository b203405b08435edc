#include "storage/records/table_dedupe_json.hpp"

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage::json_forms {

namespace json = platform::json;

json::Value table_dedupe_to_value(const model::TableDedupe& dedupe) {
  json::Array tiers;
  for (const auto& tier : dedupe.tiers) tiers.push_back(json::Array(tier.begin(), tier.end()));
  json::Object o;
  o.set("enabled", dedupe.enabled);
  o.set("tiers", std::move(tiers));
  o.set("keep_newest", dedupe.keep_newest);
  return o;
}

std::string table_dedupe_to_json(const model::TableDedupe& dedupe) {
  return json::write(table_dedupe_to_value(dedupe));
}

std::expected<model::TableDedupe, json::Error> table_dedupe_from_value(const json::Value& value,
                                                                       const json::ReadContext& context) {
  model::TableDedupe dedupe;
  auto done = json::StructReader(value, "struct TableDedupe", context)
                  .required("enabled", dedupe.enabled)
                  .required("tiers", dedupe.tiers)
                  .required("keep_newest", dedupe.keep_newest)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return dedupe;
}

std::expected<model::TableDedupe, json::Error> table_dedupe_from_json(std::string_view text) {
  return json::read_text(text, table_dedupe_from_value);
}

}  // namespace korvell::storage::json_forms
