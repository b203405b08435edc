#include "contract/interface_schema/component_sources.hpp"

namespace korvell::contract::schema_sources {

std::vector<ComponentSource> query_components() {
  return {
      {"AggregateSpec", R"json({
  "additionalProperties": false,
  "description": "Bounded analytical result, not a pageable collection: limit defaults to 50 and caps the top 100 returned group/series rows; truncated indicates omitted groups. Field, source, metric and grouping compatibility are validated against the table schema.",
  "properties": {
    "filter": {"anyOf": [{"$ref": "#/components/schemas/FilterSpec"}, {"type": "null"}]},
    "groupBy": {"anyOf": [{"$ref": "#/components/schemas/AggregateGroup"}, {"type": "null"}]},
    "limit": {"default": 50, "maximum": 100, "minimum": 1, "type": "integer"},
    "metrics": {"items": {"$ref": "#/components/schemas/AggregateMetric"}, "maxItems": 8, "minItems": 1, "type": "array"},
    "order": {"anyOf": [{"$ref": "#/components/schemas/AggregateOrder"}, {"type": "null"}]},
    "series": {"anyOf": [{"$ref": "#/components/schemas/AggregateSeries"}, {"type": "null"}]},
    "source": {"$ref": "#/components/schemas/AggregateSource"}
  },
  "required": ["source", "metrics"],
  "type": "object"
})json"},
      {"StoredAggregateSpec", R"json({
  "additionalProperties": false,
  "description": "Persisted local analytical specification. Network execution additionally enforces its server-side result budget.",
  "properties": {
    "filter": {"anyOf": [{"$ref": "#/components/schemas/FilterSpec"}, {"type": "null"}]},
    "groupBy": {"anyOf": [{"$ref": "#/components/schemas/AggregateGroup"}, {"type": "null"}]},
    "limit": {"type": "integer", "minimum": 1, "maximum": 1000},
    "metrics": {"items": {"$ref": "#/components/schemas/AggregateMetric"}, "maxItems": 8, "minItems": 1, "type": "array"},
    "order": {"anyOf": [{"$ref": "#/components/schemas/AggregateOrder"}, {"type": "null"}]},
    "series": {"anyOf": [{"$ref": "#/components/schemas/StoredAggregateSeries"}, {"type": "null"}]},
    "source": {"$ref": "#/components/schemas/AggregateSource"}
  },
  "required": ["source", "metrics", "limit"],
  "type": "object"
})json"},
      {"AggregateSource", R"json({
  "additionalProperties": false,
  "properties": {
    "kind": {"const": "table"},
    "tableId": {"pattern": "^[A-Za-z0-9_-]{1,64}$", "type": "string"}
  },
  "required": ["kind", "tableId"],
  "type": "object"
})json"},
      {"AggregateGroup", R"json({
  "additionalProperties": false,
  "properties": {
    "fieldId": {"pattern": "^[A-Za-z0-9_-]{1,64}$", "type": "string"},
    "jsonPath": {
      "description": "RFC 6901 JSON pointer; a group path may end in /- to unnest one array.",
      "type": ["string", "null"]
    },
    "timeBucket": {"enum": ["day", "week", "month", "quarter", "year", null], "type": ["string", "null"]},
    "foundBy": {
      "type": "boolean",
      "description": "On a waterfall's merged column: one group per step that found the result, keyed by the step's column id; rows no step answered are blank."
    }
  },
  "required": ["fieldId"],
  "type": "object"
})json"},
      {"AggregateMetric", R"json({
  "oneOf": [
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "operation": {"enum": ["count", "count_non_empty", "count_distinct", "sum", "average", "min", "max", "median"]},
        "fieldId": {"type": ["string", "null"], "pattern": "^[A-Za-z0-9_-]{1,64}$"},
        "jsonPath": {"type": ["string", "null"], "description": "RFC 6901 pointer to a scalar JSON value."},
        "label": {"type": "string"},
        "expression": {"type": "null"}
      },
      "required": ["operation", "label"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "operation": {"const": "calculated"},
        "fieldId": {"type": "null"},
        "jsonPath": {"type": "null"},
        "label": {"type": "string"},
        "expression": {"$ref": "#/components/schemas/AggregateExpression"}
      },
      "required": ["operation", "label", "expression"]
    }
  ]
})json"},
      {"AggregateExpression", R"json({
  "description": "Arithmetic over aggregates, evaluated on demand. Maximum expression depth 8 and aggregate leaves 8; field compatibility and finite results are enforced by the executor.",
  "oneOf": [
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "kind": {"const": "number"},
        "value": {"type": "number", "minimum": -1.7976931348623157e+308, "maximum": 1.7976931348623157e+308}
      },
      "required": ["kind", "value"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "kind": {"const": "aggregate"},
        "operation": {"enum": ["count", "count_non_empty", "count_distinct", "sum", "average", "min", "max", "median"]},
        "fieldId": {"type": ["string", "null"], "pattern": "^[A-Za-z0-9_-]{1,64}$"},
        "jsonPath": {"type": ["string", "null"], "description": "RFC 6901 pointer to a scalar JSON value."}
      },
      "required": ["kind", "operation"]
    },
    {
      "type": "object",
      "additionalProperties": false,
      "properties": {
        "kind": {"const": "binary"},
        "operator": {"enum": ["add", "subtract", "multiply", "divide"]},
        "left": {"$ref": "#/components/schemas/AggregateExpression"},
        "right": {"$ref": "#/components/schemas/AggregateExpression"}
      },
      "required": ["kind", "operator", "left", "right"]
    }
  ]
})json"},
      {"AggregateOrder", R"json({
  "oneOf": [
    {
      "additionalProperties": false,
      "properties": {
        "by": {"const": "group"},
        "direction": {"enum": ["asc", "desc"]},
        "metricIndex": {"type": "null"}
      },
      "required": ["by", "direction"],
      "type": "object"
    },
    {
      "additionalProperties": false,
      "properties": {
        "by": {"const": "metric"},
        "direction": {"enum": ["asc", "desc"]},
        "metricIndex": {"maximum": 7, "minimum": 0, "type": "integer"}
      },
      "required": ["by", "direction", "metricIndex"],
      "type": "object"
    }
  ]
})json"},
      {"AggregateSeries", R"json({
  "additionalProperties": false,
  "properties": {
    "fieldId": {"pattern": "^[A-Za-z0-9_-]{1,64}$", "type": "string"},
    "jsonPath": {
      "description": "RFC 6901 JSON pointer; a group path may end in /- to unnest one array.",
      "type": ["string", "null"]
    },
    "limit": {"default": 6, "maximum": 100, "minimum": 1, "type": ["integer", "null"]}
  },
  "required": ["fieldId"],
  "type": "object"
})json"},
      {"StoredAggregateSeries", R"json({
  "additionalProperties": false,
  "properties": {
    "fieldId": {"pattern": "^[A-Za-z0-9_-]{1,64}$", "type": "string"},
    "jsonPath": {
      "description": "RFC 6901 JSON pointer; a group path may end in /- to unnest one array.",
      "type": ["string", "null"]
    },
    "limit": {"default": 6, "maximum": 1000, "minimum": 1, "type": ["integer", "null"]}
  },
  "required": ["fieldId"],
  "type": "object",
  "description": "Persisted local chart series budget. Network aggregate requests cap this at100."
})json"},
      {"FilterSpec", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {"root": {"$ref": "#/components/schemas/FilterGroup"}},
  "required": ["root"],
  "description": "A typed predicate over live table fields. Operator/value compatibility, valid pointers and calendar dates are validated by the shared filter owner."
})json"},
      {"FilterGroup", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "combinator": {"enum": ["and", "or"]},
    "items": {"type": "array", "items": {"$ref": "#/components/schemas/FilterCondition"}, "maxItems": 20},
    "groups": {
      "type": "array",
      "items": {"$ref": "#/components/schemas/FilterGroup"},
      "description": "Nested groups combined with items by this group's combinator; three levels deep at most, 20 conditions across the tree, none empty.",
      "example": [
        {
          "combinator": "or",
          "items": [
            {"fieldId": "fld_stage", "operator": "is", "value": {"kind": "text", "value": "won"}},
            {"fieldId": "fld_stage", "operator": "is", "value": {"kind": "text", "value": "qualified"}}
          ]
        }
      ]
    }
  },
  "required": ["combinator", "items"]
})json"},
      {"FilterCondition", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "fieldId": {"type": "string", "minLength": 1, "maxLength": 64},
    "operator": {
      "enum": [
        "is_empty", "is_not_empty", "is", "is_not", "contains", "does_not_contain", "starts_with", "ends_with",
        "domain_is", "is_any_of", "is_none_of", "eq", "ne", "lt", "lte", "gt", "gte", "is_true", "is_false",
        "before", "after", "on_or_before", "on_or_after", "between", "has_any_of", "has_all_of", "has_none_of",
        "is_exactly", "found_by"
      ]
    },
    "value": {"$ref": "#/components/schemas/FilterValue"},
    "jsonPath": {
      "anyOf": [
        {"type": "string", "description": "RFC 6901 pointer required for Json fields and refused for other field types."},
        {"type": "null"}
      ]
    }
  },
  "required": ["fieldId", "operator", "value"]
})json"},
      {"FilterValue", R"json({
  "oneOf": [
    {
      "type": "object", "additionalProperties": false,
      "properties": {
        "kind": {"const": "text"},
        "value": {
          "type": "string", "maxLength": 1024,
          "description": "At most 1,024 UTF-8 bytes; field-specific operator compatibility is checked against the live table."
        }
      },
      "required": ["kind", "value"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {"kind": {"const": "number"}, "value": {"type": "number"}},
      "required": ["kind", "value"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {"kind": {"const": "boolean"}, "value": {"type": "boolean"}},
      "required": ["kind", "value"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {
        "kind": {"const": "text_list"},
        "values": {
          "type": "array",
          "items": {
            "type": "string", "maxLength": 1024,
            "description": "At most 1,024 UTF-8 bytes; field-specific operator compatibility is checked against the live table."
          },
          "maxItems": 50
        }
      },
      "required": ["kind", "values"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {"kind": {"const": "number_range"}, "start": {"type": "number"}, "end": {"type": "number"}},
      "required": ["kind", "start", "end"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {
        "kind": {"const": "number_list"},
        "values": {"type": "array", "items": {"type": "number"}, "minItems": 1, "maxItems": 50}
      },
      "required": ["kind", "values"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {"kind": {"const": "none"}},
      "required": ["kind"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {
        "kind": {"const": "date"},
        "value": {"type": "string", "pattern": "^\\d{4}-\\d{2}-\\d{2}$", "description": "A valid calendar day, YYYY-MM-DD."}
      },
      "required": ["kind", "value"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {
        "kind": {"const": "date_range"},
        "start": {"type": "string", "pattern": "^\\d{4}-\\d{2}-\\d{2}$", "description": "A valid calendar day, YYYY-MM-DD."},
        "end": {"type": "string", "pattern": "^\\d{4}-\\d{2}-\\d{2}$", "description": "A valid calendar day, YYYY-MM-DD."}
      },
      "required": ["kind", "start", "end"]
    },
    {
      "type": "object", "additionalProperties": false,
      "properties": {
        "kind": {"const": "relative_date"},
        "value": {
          "type": "string",
          "description": "today, yesterday, tomorrow, or past_N_days/weeks/months/years and next_N_days/weeks/months/years. N must satisfy the core relative-date bound."
        }
      },
      "required": ["kind", "value"]
    }
  ]
})json"},
      {"SortSpec", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {"keys": {"type": "array", "items": {"$ref": "#/components/schemas/SortKey"}, "maxItems": 3}},
  "required": ["keys"],
  "description": "At most three distinct field IDs; nulls sort last and the API adds a deterministic unique record tie-breaker."
})json"},
      {"SortKey", R"json({
  "type": "object",
  "additionalProperties": false,
  "properties": {
    "fieldId": {"type": "string", "minLength": 1, "maxLength": 64},
    "direction": {"enum": ["asc", "desc"]},
    "jsonPath": {"type": "string", "minLength": 1, "maxLength": 256}
  },
  "required": ["fieldId", "direction"]
})json"},
  };
}

}  // namespace korvell::contract::schema_sources
