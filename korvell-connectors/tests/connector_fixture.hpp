// A declared provider over a declaration text of the test's own, and the
// declaration that the request, answer and paging tables share.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connectors/declaration/loader.hpp"
#include "connectors/declared/declared_provider.hpp"
#include "model/model_error.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connectors::testing {

// Every declared request shape the generic connector builds, one method each.
inline constexpr std::string_view kShopDeclaration = R"({
  "format": 2,
  "provider": "shop",
  "name": "Shop",
  "tier": "official",
  "category": "People",
  "logo": "shop",
  "version": 2,
  "base_url": "https://api.shop.test",
  "auth": {"header": {"name": "X-Key", "prefix": ""}},
  "resend": "until_received",
  "headers": {"Accept": "application/json"},
  "miss": {"at": "/status", "equals": "none"},
  "errors": [{"status": 402, "body": {"at": "/code", "equals": "slow_down"}, "class": "rate_limited"},
             {"status": 404, "class": "provider_error"}],
  "pages": {"items": ["/data/items", "/items"], "cursor": "/next"},
  "outputs": [{"to": "name", "from": ["/fallback_name"], "kind": "text"},
              {"to": "region", "from": ["/region"], "kind": "text"}],
  "results": {
    "person": {"capability": "record", "fields": [{"to": "value", "from": "/name"}],
               "rules": [{"at": "/ads", "test": "filled", "class": "found", "billable": true},
                         {"at": "/", "test": "any", "class": "not_found", "billable": false}],
               "source": "fixture"}
  },
  "tombstones": [{"method": "old", "removed_in": 2, "reason": "Gone."}],
  "methods": [
    {"id": "person", "label": "Person", "description": "Reads a person.", "kind": "row_enrich", "verb": "GET",
     "path": "/people/{person_id}/{slug}", "result": "person",
     "inputs": [{"key": "person_id", "type": "string", "description": "Id.", "required": true},
                {"key": "slug", "type": "string", "description": "Slug."},
                {"key": "list", "type": "string", "description": "List."},
                {"key": "tags", "type": "array", "description": "Tags."},
                {"key": "region", "type": "enum", "description": "Region.", "choices": ["eu", "us"]},
                {"key": "format", "type": "string", "description": "Format."},
                {"key": "extra", "type": "string", "description": "Not wired."}],
     "fields": [{"input": "person_id", "in": "path", "kind": "id"},
                {"input": "slug", "in": "path", "kind": "text"},
                {"input": "list", "in": "query", "kind": "text", "wire": "list_name"},
                {"input": "tags", "in": "query", "kind": "list"},
                {"input": "region", "in": "query", "kind": {"choice": ["eu", "us"]}},
                {"input": "format", "in": "query", "kind": {"fixed": "json"}}],
     "within": "/data",
     "outputs": [{"to": "name", "from": ["/full_name", "/name"], "kind": "text"},
                 {"to": "ads", "from": ["/ads"], "kind": "array"},
                 {"to": "provider", "from": ["/provider"], "kind": "text"}]},
    {"id": "create", "label": "Create", "description": "Creates.", "kind": "row_enrich", "verb": "POST",
     "path": "/people",
     "inputs": [{"key": "name", "type": "string", "description": "Name."},
                {"key": "nick", "type": "string", "description": "Nick."},
                {"key": "count", "type": "integer", "description": "Count.", "required": true},
                {"key": "note", "type": "string", "description": "Note."}],
     "one_of": [["name"], ["nick"]], "unmet": "name or nick",
     "fields": [{"input": "name", "in": "body", "kind": "text"},
                {"input": "nick", "in": "body", "kind": "text", "wire": "name"},
                {"input": "count", "in": "body", "kind": "integer"}]},
    {"id": "typed", "label": "Typed", "description": "Typed inputs without fields.", "kind": "row_enrich",
     "verb": "POST", "path": "/typed",
     "inputs": [{"key": "flags", "type": "array", "description": "Flags."},
                {"key": "filter", "type": "object", "description": "Filter."},
                {"key": "ratio", "type": "number", "description": "Ratio."},
                {"key": "on", "type": "boolean", "description": "On."},
                {"key": "size", "type": "integer", "description": "Size.", "required": true}]},
    {"id": "ping", "label": "Ping", "description": "Pings.", "kind": "row_enrich", "verb": "POST", "path": "/ping"},
    {"id": "old", "label": "Old", "description": "Removed.", "kind": "row_enrich", "verb": "GET", "path": "/old"},
    {"id": "by_cursor", "label": "Cursor", "description": "Pages.", "kind": "list_import", "verb": "GET",
     "path": "/list", "pagination": "cursor",
     "inputs": [{"key": "cursor", "type": "string", "description": "Cursor."}],
     "fields": [{"input": "cursor", "in": "query", "kind": "text"}]},
    {"id": "by_page", "label": "Page", "description": "Pages.", "kind": "list_import", "verb": "GET",
     "path": "/list", "pagination": "page",
     "inputs": [{"key": "page", "type": "integer", "description": "Page."}],
     "fields": [{"input": "page", "in": "query", "kind": "integer"}]},
    {"id": "by_offset", "label": "Offset", "description": "Pages.", "kind": "list_import", "verb": "GET",
     "path": "/list", "pagination": "offset",
     "inputs": [{"key": "offset", "type": "integer", "description": "Offset."},
                {"key": "limit", "type": "integer", "description": "Limit."}],
     "fields": [{"input": "offset", "in": "query", "kind": "integer"},
                {"input": "limit", "in": "query", "kind": "integer"}]}
  ]
}
)";

inline std::shared_ptr<const ConnectorDeclaration> loaded_declaration(std::string_view text) {
  auto loaded = load_declaration(text);
  if (!loaded) {
    ADD_FAILURE() << loaded.error().pointer << " " << loaded.error().message;
    return nullptr;
  }
  return std::make_shared<const ConnectorDeclaration>(std::move(*loaded));
}

// A connector over `declaration` (null: a declaration that did not load).
template <typename Provider = DeclaredProvider>
std::shared_ptr<const Provider> provider_over(std::shared_ptr<const ConnectorDeclaration> declaration,
                                              std::string id = "shop",
                                              std::optional<std::string> base_url_override = std::nullopt) {
  return std::make_shared<const Provider>(
      std::move(id), [declaration] { return declaration.get(); }, std::move(base_url_override));
}

inline platform::json::Value json_of(std::string_view text) {
  auto parsed = platform::json::parse(text);
  if (!parsed) {
    ADD_FAILURE() << "not JSON: " << text;
    return {};
  }
  return std::move(*parsed);
}

inline std::string compact(const platform::json::Value& value) { return platform::json::write(value); }

// "invalid <label>" and the other ModelError texts, for comparing refusals.
inline std::string error_text(const model::ModelError& error) { return error.to_string(); }

}  // namespace korvell::connectors::testing
