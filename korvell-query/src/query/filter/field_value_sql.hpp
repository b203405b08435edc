// The SQL that reads one field's value out of a record's JSON document (the
// column "fields" of local_record_data, joined as d), typed so that
// comparisons and ordering follow the field type: a value of the wrong JSON
// type reads as NULL, and so does the empty text of text-like fields. Every
// JSON path is bound as a parameter; field ids only ever reach SQL inside
// those bound paths. Also: the filterable parts of enrichment fields, the
// operators offered per field, and what a sort key sorts by.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/field_def.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"
#include "model/select_config.hpp"
#include "model/sort_spec.hpp"
#include "query/filter/waterfall.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query {

// Reserved members of an enrichment cell.
inline constexpr std::string_view kOutcomePath = "/_korvell_outcome";
inline constexpr std::string_view kResultMember = "_korvell_result";
inline constexpr std::string_view kErrorClassPath = "/_korvell_error/class";

struct FieldFilterPart {
  std::string path;  // JSON pointer into the field's stored JSON
  std::string label;
  std::vector<model::FilterOperator> operators;
  std::optional<std::vector<model::SelectChoice>> choices;
};

// What a sort key sorts by.
struct SortTarget {
  struct SystemColumn {
    std::string column;  // "created_at_utc_ms" or "updated_at_utc_ms"
  };
  struct FieldValue {
    const model::FieldDef* field = nullptr;
  };
  struct FieldPart {
    const model::FieldDef* field = nullptr;
    std::string pointer;
    std::optional<std::vector<std::string>> choice_ids;
  };
  std::variant<SystemColumn, FieldValue, FieldPart> target;
};

// "$." followed by the id in double quotes; invalid "field id" for an id
// holding a double quote or a backslash.
model::ModelResult<std::string> field_json_path(std::string_view field_id);

model::ModelResult<SqlFragment> field_value_sql(const model::FieldDef& field);
model::ModelResult<SqlFragment> json_path_value_sql(const model::FieldDef& field, std::string_view pointer,
                                                    bool numeric);

std::vector<FieldFilterPart> field_filter_parts(const model::FieldDef& field);
std::vector<model::FilterOperator> operators_for_type(const model::FieldType& type);
std::vector<model::FilterOperator> operators_for_field(const model::FieldDef& field,
                                                       std::span<const model::FieldDef> fields);
std::vector<model::SelectChoice> found_by_choices(std::string_view field_id, std::span<const model::FieldDef> fields);

// REQUIRES: `fields` outlives the target (it points into them).
model::ModelResult<SortTarget> resolve_sort_target(const model::SortKey& key, std::span<const model::FieldDef> fields);

// The field type a formula field's result reads as in queries (Number, Text,
// Boolean, Date with or without time); single JSON lookups read as Number or
// Text by their declared result type.
model::ModelResult<model::FieldType> formula_value_type(const model::FieldDef& field,
                                                        std::span<const model::FieldDef> fields);

// 1 to 128 bytes of ASCII letters, digits and "_".
bool is_plain_identifier(std::string_view text);

}  // namespace korvell::query
