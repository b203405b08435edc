// Small declaration texts for the loader tests and a way to change one place
// of them: each case names a JSON pointer and the JSON text that goes there.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::connectors::testing {

// A keyed provider: a GET look-up with a path placeholder and a query field,
// a cursor-paged GET list that an object reads, and a POST action.
inline constexpr std::string_view kKeyedDeclaration = R"({
  "$schema": "../../connector.schema.json",
  "format": 2,
  "provider": "acme",
  "name": "Acme",
  "tier": "official",
  "category": "People",
  "logo": "acme",
  "version": 2,
  "base_url": "https://api.acme.test",
  "auth": {"header": {"name": "X-Key", "prefix": ""}},
  "resend": "never",
  "pages": {"items": ["/items"], "cursor": "/next"},
  "results": {
    "person": {"capability": "record", "fields": [{"to": "value", "from": "/name"}],
               "rules": [{"at": "/name", "test": "present", "class": "found", "billable": true}],
               "source": "fixture"}
  },
  "objects": [{"name": "lists", "read": "list_lists", "items": "/items", "label": "/name",
               "page": {"input": "page", "current": "/page", "size": 10}}],
  "methods": [
    {"id": "lookup", "label": "Lookup", "description": "Finds a person.", "kind": "row_enrich", "verb": "GET",
     "path": "/people/{person_id}", "result": "person",
     "inputs": [{"key": "person_id", "type": "string", "description": "The person.", "required": true},
                {"key": "list_id", "type": "string", "description": "A list.", "object": "lists"}],
     "fields": [{"input": "person_id", "in": "path", "kind": "id"}, {"input": "list_id", "in": "query", "kind": "text"}],
     "outputs": [{"to": "name", "from": ["/name"], "kind": "text"}]},
    {"id": "list_lists", "label": "Lists", "description": "Lists the lists.", "kind": "provider_action", "verb": "GET",
     "path": "/lists", "pagination": "cursor",
     "inputs": [{"key": "page", "type": "integer", "description": "The page."}],
     "fields": [{"input": "page", "in": "query", "kind": "integer"}],
     "success": {"class": "found", "text": "Listed"}},
    {"id": "create", "label": "Create", "description": "Creates a person.", "kind": "row_action", "verb": "POST",
     "path": "/people", "inputs": [{"key": "name", "type": "string", "description": "The name."}],
     "success": {"class": "created", "text": "Created"}}
  ]
}
)";

// A provider whose credential is two connection fields sent in the body.
inline constexpr std::string_view kFieldsDeclaration = R"({
  "format": 2,
  "provider": "ads",
  "name": "Ads",
  "tier": "community",
  "category": "Ads intelligence",
  "logo": "ads",
  "version": 1,
  "base_url": "https://api.ads.test",
  "credential": "fields",
  "connection": [{"name": "api_key", "label": "API key", "kind": "secret", "required": true, "help": "From settings."},
                 {"name": "email", "label": "Email", "kind": "text", "required": true, "help": "Your login."}],
  "auth": {"fields": [{"in": "body", "field": "api_key", "name": "api_key"},
                      {"in": "body", "field": "email", "name": "email"}]},
  "resend": "never",
  "test": {"verb": "POST", "path": "/check"},
  "methods": [
    {"id": "ads", "label": "Ads", "description": "Lists ads.", "kind": "row_enrich", "verb": "POST", "path": "/ads",
     "inputs": [{"key": "domain", "type": "domain", "description": "The domain.", "required": true}]}
  ]
}
)";

// A provider reached at the user's instance address.
inline constexpr std::string_view kInstanceDeclaration = R"({
  "format": 2,
  "provider": "bison",
  "name": "Bison",
  "tier": "official",
  "category": "Sequences",
  "logo": "bison",
  "version": 1,
  "credential": "instance_url_token",
  "connection": [{"name": "instance_url", "label": "Instance URL", "kind": {"url": []}, "required": true, "help": "x"},
                 {"name": "api_token", "label": "API token", "kind": "secret", "required": true, "help": "x"}],
  "auth": {"header": {"name": "Authorization", "prefix": "Bearer "}},
  "resend": "never",
  "methods": [
    {"id": "tags", "label": "Tags", "description": "Lists tags.", "kind": "provider_action", "verb": "GET",
     "path": "/api/tags", "success": {"class": "found", "text": "Listed"}}
  ]
}
)";

// `base` with each (pointer, JSON text) put in place: an object member is set
// or added, an array element replaced ("-" appends); the text "REMOVE" takes
// the member or element out.
std::string patched(std::string_view base, const std::vector<std::pair<std::string, std::string>>& patches);

}  // namespace korvell::connectors::testing
