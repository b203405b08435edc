#include "contract/interface_schema/component_sources.hpp"

namespace korvell::contract::schema_sources {

namespace {

// Properties that several known block kinds share, each with one schema.
constexpr std::string_view kId = R"json("id": {"type": "string", "minLength": 1, "maxLength": 64})json";
constexpr std::string_view kTitle = R"json("title": {"type": "string", "maxLength": 64, "minLength": 1})json";
constexpr std::string_view kPosition = R"json("position": {"type": "integer"})json";
constexpr std::string_view kSectionId = R"json("section_id": {
  "type": "string", "minLength": 1, "maxLength": 64,
  "description": "The section block on this page whose filter also applies."
})json";
constexpr std::string_view kSectionIdDeprecated = R"json("sectionId": {
  "type": "string", "minLength": 1, "maxLength": 64,
  "deprecated": true, "x-sunset": "2027-02-01", "description": "Deprecated: use section_id."
})json";
constexpr std::string_view kLayout =
    R"json("layout": {"anyOf": [{"$ref": "#/components/schemas/BlockLayout"}, {"type": "null"}]})json";
constexpr std::string_view kUsePageFilter = R"json("use_page_filter": {
  "type": "boolean", "description": "Whether the page filter applies; absent means true."
})json";
constexpr std::string_view kUsePageFilterDeprecated = R"json("usePageFilter": {
  "type": "boolean", "deprecated": true, "x-sunset": "2027-02-01", "description": "Deprecated: use use_page_filter."
})json";

std::string kind_const(std::string_view kind) {
  std::string out = R"json("kind": {"const": ")json";
  out += kind;
  out += "\"}";
  return out;
}

// One closed object alternative: its properties in order, its required list
// and, for some kinds, a closing description.
std::string block_alternative(std::initializer_list<std::string_view> properties, std::string_view required,
                              std::string_view description = {}) {
  std::string out = R"json({"type": "object", "additionalProperties": false, "properties": {)json";
  bool first = true;
  for (std::string_view property : properties) {
    if (!first) out += ", ";
    first = false;
    out += property;
  }
  out += "}, \"required\": ";
  out += required;
  if (!description.empty()) {
    out += ", \"description\": \"";
    out += description;
    out += "\"";
  }
  out += "}";
  return out;
}

std::string known_block() {
  const std::string chart_kind = kind_const("chart");
  const std::string table_kind = kind_const("table");
  const std::string text_kind = kind_const("text");
  const std::string filter_control_kind = kind_const("filter_control");
  const std::string section_kind = kind_const("section");

  const std::string chart = block_alternative(
      {kId, kTitle, R"json("query": {"$ref": "#/components/schemas/StoredAggregateSpec"})json", kPosition, kSectionId,
       kSectionIdDeprecated, kLayout,
       R"json("display": {"anyOf": [{"$ref": "#/components/schemas/BlockDisplay"}, {"type": "null"}]})json",
       kUsePageFilter, kUsePageFilterDeprecated, chart_kind},
      R"json(["id", "title", "query", "position"])json",
      "Chart blocks may omit kind for compatibility with saved definitions.");
  const std::string table = block_alternative(
      {kId, kTitle, kPosition, kSectionId, kSectionIdDeprecated, kLayout, kUsePageFilter, kUsePageFilterDeprecated,
       table_kind, R"json("source": {"$ref": "#/components/schemas/TableBlockSource"})json"},
      R"json(["id", "title", "position", "kind", "source"])json");
  const std::string text = block_alternative({kId, kTitle, kPosition, kSectionId, kSectionIdDeprecated, kLayout,
                                              text_kind, R"json("text": {"type": "string", "maxLength": 16384})json"},
                                             R"json(["id", "title", "position", "kind", "text"])json");
  const std::string filter_control =
      block_alternative({kId, kTitle, kPosition, kSectionId, kSectionIdDeprecated, kLayout, filter_control_kind,
                         R"json("bindings": {
         "type": "array", "items": {"$ref": "#/components/schemas/InterfaceFilterBinding"}, "minItems": 1, "maxItems": 24
       })json",
                         R"json("filter": {"$ref": "#/components/schemas/FilterSpec"})json"},
                        R"json(["id", "title", "position", "kind", "bindings", "filter"])json");
  const std::string section = block_alternative(
      {kId, kTitle, kPosition, kLayout, section_kind, R"json("description": {"type": "string", "maxLength": 280})json",
       R"json("filter": {"$ref": "#/components/schemas/FilterSpec"})json"},
      R"json(["id", "title", "position", "kind"])json",
      "A titled band; its filter applies to every block whose section_id names it.");

  return "{\"oneOf\": [" + chart + ", " + table + ", " + text + ", " + filter_control + ", " + section + "]}";
}

}  // namespace

std::vector<ComponentSource> block_components() {
  return {
      {"InterfaceBlock", R"json({
  "oneOf": [
    {"$ref": "#/components/schemas/InterfaceKnownBlock"},
    {
      "type": "object",
      "additionalProperties": true,
      "properties": {
        "id": {"type": "string", "minLength": 1, "maxLength": 64},
        "title": {"type": "string", "minLength": 1, "maxLength": 64},
        "position": {"type": "integer"}
      },
      "required": ["id", "title", "position"],
      "not": {"$ref": "#/components/schemas/InterfaceKnownBlock"},
      "description": "An unsupported saved block is preserved unchanged when editing another block. New or modified unsupported blocks are rejected."
    }
  ]
})json"},
      {"InterfaceKnownBlock", known_block()},
      {"TableBlockSource", R"json({
  "oneOf": [
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "tableId": {"type": "string", "minLength": 1, "maxLength": 64},
        "sourceViewId": {"type": "null"},
        "fieldIds": {
          "type": "array", "items": {"type": "string", "minLength": 1, "maxLength": 64},
          "maxItems": 256, "uniqueItems": true
        },
        "filter": {"anyOf": [{"$ref": "#/components/schemas/FilterSpec"}, {"type": "null"}]},
        "sort": {"anyOf": [{"$ref": "#/components/schemas/SortSpec"}, {"type": "null"}]},
        "pageSize": {"type": "integer", "minimum": 1, "maximum": 200, "default": 50}
      },
      "required": ["tableId"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "tableId": {"type": "string", "minLength": 1, "maxLength": 64},
        "sourceViewId": {"type": "string", "minLength": 1, "maxLength": 64},
        "fieldIds": {
          "type": "array", "items": {"type": "string", "minLength": 1, "maxLength": 64},
          "maxItems": 256, "uniqueItems": true, "minItems": 1
        },
        "filter": {"type": "null"},
        "sort": {"type": "null"},
        "pageSize": {"type": "integer", "minimum": 1, "maximum": 200, "default": 50}
      },
      "required": ["tableId", "sourceViewId", "fieldIds"]
    }
  ],
  "description": "A saved view supplies its current filters and sorts; provide the chosen field IDs. Inline sources may use all fields or an explicit list."
})json"},
      {"BlockDisplay", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "chartKind": {"enum": ["kpi", "bar", "line", "area", "pie"]},
    "title": {"anyOf": [{"type": "string", "maxLength": 64}, {"type": "null"}]},
    "groupLabel": {"anyOf": [{"type": "string", "maxLength": 64}, {"type": "null"}]},
    "series": {"type": "array", "items": {"$ref": "#/components/schemas/BlockSeries"}, "maxItems": 8},
    "hideLegend": {"anyOf": [{"type": "boolean"}, {"type": "null"}]},
    "colorStyle": {
      "type": "string",
      "enum": ["korvell", "greens", "yellows", "reds", "blues"],
      "default": "korvell",
      "description": "The palette: Korvell's multi-hue one, or one brand hue's tonal ramp."
    }
  },
  "required": ["chartKind", "series"]
})json"},
      {"BlockLayout", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "column": {"type": "integer", "minimum": 1, "maximum": 12},
    "row": {"type": "integer", "minimum": 1},
    "width": {"type": "integer", "minimum": 1, "maximum": 12},
    "height": {
      "type": "integer", "minimum": 1, "maximum": 8, "deprecated": true, "x-sunset": "2027-02-01",
      "description": "Deprecated and not used: a block is as tall as its content."
    },
    "new_row": {"type": "boolean", "description": "Start a new row even when the row before has room; absent means false."},
    "newRow": {"type": "boolean", "deprecated": true, "x-sunset": "2027-02-01", "description": "Deprecated: use new_row."}
  },
  "required": ["column", "row", "width"]
})json"},
      {"BlockSeries", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "label": {"type": "string", "minLength": 1, "maxLength": 64},
    "format": {"$ref": "#/components/schemas/ValueFormat"},
    "paletteSlot": {"anyOf": [{"type": "integer", "minimum": 0, "maximum": 4}, {"type": "null"}]}
  },
  "required": ["label", "format"]
})json"},
      {"ValueFormat", R"json({
  "oneOf": [
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "style": {"const": "number"},
        "precision": {"anyOf": [{"type": "integer", "minimum": 0, "maximum": 20}, {"type": "null"}]}
      },
      "required": ["style"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "style": {"const": "percent"},
        "precision": {"anyOf": [{"type": "integer", "minimum": 0, "maximum": 20}, {"type": "null"}]}
      },
      "required": ["style"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "style": {"const": "currency"},
        "currency": {"type": "string", "pattern": "^[A-Z]{3}$"},
        "precision": {"anyOf": [{"type": "integer", "minimum": 0, "maximum": 20}, {"type": "null"}]}
      },
      "required": ["style", "currency"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {"style": {"const": "duration_ms"}},
      "required": ["style"]
    }
  ]
})json"},
      {"InterfaceFilterBinding", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "blockId": {"type": "string", "minLength": 1, "maxLength": 64},
    "tableId": {"type": "string", "minLength": 1, "maxLength": 64}
  },
  "required": ["blockId", "tableId"]
})json"},
  };
}

}  // namespace korvell::contract::schema_sources
