#include "connector_kit/list_import_contract.hpp"

#include <algorithm>
#include <set>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/provider_error_cells.hpp"
#include "model/identifier.hpp"
#include "model/json_path.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

std::unexpected<model::ModelError> refuse(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

bool is_clean_cursor(std::string_view cursor) {
  const std::string_view trimmed = platform::unicode::trim(cursor);
  if (trimmed.empty() || trimmed.size() > kMaxListCursorBytes || trimmed.size() != cursor.size()) return false;
  return std::ranges::none_of(trimmed, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

model::ModelResult<void> check_list_page_token(const ListPageToken& token) {
  if (const auto* page = std::get_if<PageNumber>(&token)) {
    if (page->page == 0) return refuse("list import page");
    return {};
  }
  if (const auto* cursor = std::get_if<PageCursor>(&token)) {
    if (!is_clean_cursor(cursor->cursor)) return refuse("list import cursor");
    return {};
  }
  const auto& offset = std::get<PageOffset>(token);
  if (offset.page_size == 0 || offset.page_size > kMaxListPageSize || offset.offset > UINT64_MAX - offset.page_size) {
    return refuse("list import offset");
  }
  return {};
}

model::ModelResult<void> check_list_import_mappings(std::span<const ListFieldMapping> mappings) {
  if (mappings.size() > kMaxListImportMappings) return refuse("list import mappings");
  std::set<std::string_view> fields;
  for (const auto& mapping : mappings) {
    if (auto ok = model::validate_json_path(mapping.from_path); !ok) return ok;
    if (!model::is_valid_identifier(mapping.to_field_id) || !fields.insert(mapping.to_field_id).second) {
      return refuse("list import mapping field");
    }
  }
  return {};
}

platform::json::Value with_import_source(const platform::json::Value& item, std::string_view source) {
  platform::json::Value origin = item.is_object() ? item : single_member_object("value", item);
  origin.as_object().set(std::string(kImportSourceMember), std::string(source));
  return origin;
}

model::ModelResult<void> store_list_import_origin(formula::FormulaRow& cells, const platform::json::Value& item,
                                                  std::string_view source, const std::string& origin_field_id) {
  if (platform::unicode::trim(origin_field_id).empty()) return refuse("list import origin field");
  const std::string text = platform::json::write(with_import_source(item, source));
  if (text.size() > kMaxImportOriginBytes) return refuse("list import origin size");
  cells.insert_or_assign(origin_field_id, model::CellValue::json(text));
  return {};
}

std::optional<std::string> import_source_label(std::string_view cell_text) {
  auto parsed = platform::json::parse(cell_text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto* source = parsed->get(kImportSourceMember);
  if (source == nullptr || !source->is_string()) return std::nullopt;
  const std::string_view text = source->as_string();
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, colon);
  if (kind == "csv") return "CSV import";
  if (kind == "webhook") return "Webhook";
  if (kind != "list") return std::nullopt;
  const std::string_view rest = text.substr(colon + 1);
  const std::size_t second = rest.find(':');
  if (second == std::string_view::npos) return "List import";
  const CatalogProvider* provider = find_catalog_provider(rest.substr(0, second));
  if (provider == nullptr) return "List import";
  return provider->display_name;
}

std::string list_import_source_label(std::string_view provider_id, std::string_view method_id) {
  const CatalogProvider* provider = find_catalog_provider(provider_id);
  const CatalogMethod* method = find_catalog_method(provider_id, method_id);
  if (provider == nullptr || method == nullptr) return "Source";
  return provider->display_name + " \u00B7 " + method->label;
}

}  // namespace korvell::connector_kit
