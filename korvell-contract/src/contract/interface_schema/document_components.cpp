#include "contract/interface_schema/component_sources.hpp"

namespace korvell::contract::schema_sources {

std::vector<ComponentSource> document_components() {
  return {
      {"Interface", R"json({
  "additionalProperties": false,
  "properties": {
    "blockErrors": {
      "description": "Blocks whose table or fields changed underneath them.",
      "items": {
        "additionalProperties": false,
        "properties": {
          "blockId": {"type": "string"},
          "pageId": {"type": "string"},
          "reason": {"type": "string"}
        },
        "type": "object"
      },
      "type": "array"
    },
    "id": {"pattern": "^[A-Za-z0-9_-]{1,64}$", "type": "string"},
    "name": {"type": "string"},
    "pages": {"type": "array", "items": {"$ref": "#/components/schemas/InterfacePage"}, "maxItems": 8},
    "tableId": {
      "description": "Set for a table-scoped interface (deleted with its table); null for a workspace interface.",
      "type": ["string", "null"]
    },
    "updatedAt": {"type": "string", "format": "date-time"}
  },
  "required": ["id", "tableId", "name", "pages", "updatedAt", "blockErrors"],
  "type": "object"
})json"},
      {"InterfacePage", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "id": {"type": "string", "minLength": 1, "maxLength": 64},
    "name": {"type": "string", "minLength": 1, "maxLength": 64},
    "pageType": {"enum": ["dashboard", "record_explorer"]},
    "position": {"type": "integer"},
    "sourceTableId": {"anyOf": [{"type": "string", "minLength": 1, "maxLength": 64}, {"type": "null"}]},
    "sourceViewId": {"anyOf": [{"type": "string", "minLength": 1, "maxLength": 64}, {"type": "null"}]},
    "filter": {"anyOf": [{"$ref": "#/components/schemas/FilterSpec"}, {"type": "null"}]},
    "blocks": {"type": "array", "items": {"$ref": "#/components/schemas/InterfaceBlock"}, "maxItems": 24}
  },
  "required": ["id", "name", "pageType", "position", "blocks"]
})json"},
      {"StoredInterface", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "id": {"type": "string", "minLength": 1, "maxLength": 64},
    "workspaceId": {"type": "string", "minLength": 1, "maxLength": 64},
    "tableId": {"anyOf": [{"type": "string", "minLength": 1, "maxLength": 64}, {"type": "null"}]},
    "containerId": {"anyOf": [{"type": "string", "minLength": 1, "maxLength": 64}, {"type": "null"}]},
    "name": {"type": "string", "minLength": 1, "maxLength": 64},
    "pages": {"type": "array", "items": {"$ref": "#/components/schemas/InterfacePage"}, "maxItems": 8}
  },
  "required": ["id", "workspaceId", "name", "pages"]
})json"},
      {"InterfaceCreate", R"json({
  "additionalProperties": false,
  "description": "Without pages the interface starts with one empty Overview page.",
  "properties": {
    "name": {"description": "1 to 64 characters; no control characters.", "maxLength": 64, "minLength": 1, "type": "string"},
    "pages": {"type": "array", "items": {"$ref": "#/components/schemas/InterfacePage"}, "maxItems": 8},
    "tableId": {"pattern": "^[A-Za-z0-9_-]{1,64}$", "type": "string"}
  },
  "required": [],
  "type": "object"
})json"},
      {"InterfaceUpdate", R"json({
  "additionalProperties": false,
  "description": "At least one property; pages replace the whole definition.",
  "properties": {
    "name": {"description": "1 to 64 characters; no control characters.", "maxLength": 64, "minLength": 1, "type": "string"},
    "pages": {"type": "array", "items": {"$ref": "#/components/schemas/InterfacePage"}, "maxItems": 8}
  },
  "required": [],
  "type": "object"
})json"},
      {"InterfaceMutation", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "data": {"$ref": "#/components/schemas/Interface"},
    "revision": {
      "type": "string", "minLength": 1, "maxLength": 96,
      "description": "Opaque revision. Send it as If-Match or expectedRevision for changes."
    },
    "commitId": {"type": "string"}
  },
  "required": ["data", "revision", "commitId"]
})json"},
      {"InterfaceResponse", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "data": {"$ref": "#/components/schemas/Interface"},
    "revision": {
      "type": "string", "minLength": 1, "maxLength": 96,
      "description": "Opaque revision. Send it as If-Match or expectedRevision for changes."
    }
  },
  "required": ["data", "revision"]
})json"},
      {"InterfaceBlockWrite", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {"block": {"$ref": "#/components/schemas/InterfaceKnownBlock"}},
  "required": ["block"]
})json"},
      {"InterfaceBlockMove", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {"position": {"type": "integer"}},
  "required": ["position"]
})json"},
  };
}

}  // namespace korvell::contract::schema_sources
