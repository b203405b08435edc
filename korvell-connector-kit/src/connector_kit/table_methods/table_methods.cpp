#include "connector_kit/table_methods/table_methods.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <vector>

#include "connector_kit/input_type.hpp"
#include "connector_kit/table_methods/method_inputs.hpp"
#include "model/json_path.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using platform::json::Value;

constexpr std::uint64_t kMinFindRowsLimit = 1;

CatalogInput declared_input(std::string key, InputType type, bool required, bool row, bool literal,
                            std::string description, std::string example,
                            std::optional<std::string> default_json = std::nullopt) {
  CatalogInput input;
  input.key = std::move(key);
  input.value_kind = static_cast<std::uint8_t>(type);
  input.required = required;
  input.accepts_row_value = row;
  input.accepts_constant = literal;
  input.description = std::move(description);
  input.example_json = std::move(example);
  input.default_json = std::move(default_json);
  return input;
}

CatalogInput picker(CatalogInput input, std::string source, std::vector<std::string> depends_on = {}) {
  input.options = PickerOptions{std::move(source), std::move(depends_on)};
  return input;
}

CatalogInput target_table_input() {
  return picker(declared_input("target_table", InputType::String, true, false, true,
                               "The table of this workspace the rows go to or are read from.", R"("tbl_companies")"),
                "korvell_table");
}

CatalogInput mapping_input() {
  CatalogInput mapping = declared_input("mapping", InputType::Array, true, false, true,
                                        "Which values fill which target fields, at most 256.",
                                        R"([{"from":"fld_domain","to_field_id":"fld_site"}])");
  mapping.item_properties = {
      declared_input("from", InputType::String, true, true, true,
                     "What is sent: a field of this table (Send row) or a dotted path in each list item (Send list).",
                     R"("company.domain")"),
      picker(declared_input("to_field_id", InputType::String, true, true, true, "The target table's field it fills.",
                            R"("fld_site")"),
             "korvell_field", {"target_table"}),
  };
  return mapping;
}

CatalogInput overwrite_input() {
  CatalogInput overwrite = declared_input("overwrite", InputType::Enum, false, false, true,
                                          "On a matched row: replace the mapped fields, or fill only the empty ones.",
                                          R"("supplied")", R"("supplied")");
  overwrite.choices = {"supplied", "fill_empty"};
  return overwrite;
}

std::shared_ptr<const DeclaredResult> send_result() {
  DeclaredResult result;
  result.capability = ResultCapability::Action;
  result.fields = {{"value", "/sent"}};
  result.rules = {{"/status", RuleEquals{"created"}, OutcomeClass::Created, false},
                  {"/status", RuleEquals{"updated"}, OutcomeClass::Updated, false},
                  {"/status", RuleEquals{"unchanged"}, OutcomeClass::AlreadyExists, false}};
  return std::make_shared<const DeclaredResult>(std::move(result));
}

std::shared_ptr<const DeclaredResult> find_result() {
  DeclaredResult result;
  result.capability = ResultCapability::Record;
  result.fields = {{"value", "/count"}};
  result.rules = {{"/found", RuleIs{true}, OutcomeClass::Found, false},
                  {"/", RuleCheck::Any, OutcomeClass::NotFound, false}};
  return std::make_shared<const DeclaredResult>(std::move(result));
}

CatalogMethod table_method(std::string id, std::string label, MethodKind kind, std::string description,
                           std::string example, std::vector<CatalogInput> inputs, bool find) {
  CatalogMethod method;
  method.id = std::move(id);
  method.label = std::move(label);
  method.kind = kind;
  method.description = std::move(description);
  method.example_input = std::move(example);
  method.inputs = std::move(inputs);
  method.answer.success_class = find ? OutcomeClass::Found : OutcomeClass::Created;
  method.answer.success_text = find ? "Found {/count}" : "Rows sent: {/sent}";
  method.result = find ? find_result() : send_result();
  return method;
}

const model::FieldDef* field_of(const MethodTable& table, std::string_view id) {
  return model::find_field(table.fields, id);
}

const MethodTable* table_of(std::span<const MethodTable> tables, std::string_view id) {
  for (const auto& table : tables) {
    if (table.id == id) return &table;
  }
  return nullptr;
}

std::optional<std::string_view> literal_text(const model::InputMap& inputs, std::string_view key) {
  const Value* value = literal_input(inputs, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

bool fits_i64_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    const bool minus = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return false;
    std::int64_t n = 0;
    const std::string signed_text = minus ? "-" + std::string(text) : std::string(text);
    auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), n);
    return ec == std::errc() && end == signed_text.data() + signed_text.size();
  }
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size();
}

bool reads_as_float(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  double d = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  return ec == std::errc() && end == text.data() + text.size();
}

bool literal_fits(InputType type, const CatalogInput& input, const Value& value) {
  switch (type) {
    case InputType::String:
    case InputType::Email:
    case InputType::Domain:
    case InputType::Url:
    case InputType::Template:
      return value.is_string();
    case InputType::Integer:
      if (const auto* n = value.if_number()) return n->as_i64().has_value() || n->as_u64().has_value();
      return value.is_string() && fits_i64_text(platform::unicode::trim(value.as_string()));
    case InputType::Number:
      return value.is_number() || (value.is_string() && reads_as_float(platform::unicode::trim(value.as_string())));
    case InputType::Boolean:
      return value.is_bool() || (value.is_string() && (value.as_string() == "true" || value.as_string() == "false"));
    case InputType::Enum:
      return value.is_string() && (input.choices.empty() || choice_allows(value.as_string(), input.choices));
    case InputType::Array:
      return value.is_array();
    case InputType::Object:
      return value.is_object();
    case InputType::OutputSchema:
      return value.is_object() || value.is_string();
  }
  return false;
}

// Digits only (an optional "+"), within 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::span<const CatalogInput> declared_inputs(std::string_view method_id) {
  static const CatalogProvider provider = table_method_provider();
  for (const auto& method : provider.methods) {
    if (method.id == method_id) return method.inputs;
  }
  return {};
}

bool is_row_binding(const model::InputBinding& binding) {
  return std::holds_alternative<model::InputBinding::Field>(binding.kind) ||
         std::holds_alternative<model::InputBinding::JsonPath>(binding.kind);
}

std::string_view row_binding_field(const model::InputBinding& binding) {
  if (const auto* f = std::get_if<model::InputBinding::Field>(&binding.kind)) return f->field_id;
  return std::get<model::InputBinding::JsonPath>(binding.kind).field_id;
}

model::ModelResult<void> refuse(std::string_view key, std::string_view code) {
  return std::unexpected(input_argument_error(key, code));
}

// Each element a text naming a field of the target table.
bool names_target_field(const Value& value, const MethodTable& target) {
  return value.is_string() && field_of(target, value.as_string()) != nullptr;
}

model::ModelResult<void> check_send_mapping(const Value& mapping, bool list, const MethodTable& source,
                                            const MethodTable& target) {
  if (!mapping.is_array()) return refuse("mapping", "wrong_type");
  if (mapping.as_array().size() > kMaxSendMappings) return refuse("mapping", "too_many_mappings");
  // A run refuses an empty mapping, so the column is refused when it is saved.
  if (mapping.as_array().empty()) return refuse("mapping", "missing_required");
  for (const Value& entry : mapping.as_array()) {
    const Value* from = entry.get("from");
    const Value* to = entry.get("to_field_id");
    if (!entry.is_object() || from == nullptr || !from->is_string() || to == nullptr || !to->is_string()) {
      return refuse("mapping", "wrong_type");
    }
    if (field_of(target, to->as_string()) == nullptr) return refuse("mapping", "field_not_in_target");
    if (list) {
      if (!model::dotted_path_to_pointer(from->as_string())) return refuse("mapping", "invalid_path");
    } else if (field_of(source, from->as_string()) == nullptr) {
      return refuse("mapping", "field_not_in_source");
    }
  }
  return {};
}

// Walks the send columns from the target table; reaching the source table
// again is a cycle.
model::ModelResult<void> check_send_cycle(const MethodTable& source, std::string_view target_id,
                                          std::span<const MethodTable> tables) {
  std::vector<std::string> stack = {std::string(target_id)};
  std::set<std::string> visited;
  while (!stack.empty()) {
    const std::string id = std::move(stack.back());
    stack.pop_back();
    if (id == source.id) return refuse("target_table", "table_enrichment_cycle");
    if (!visited.insert(id).second) continue;
    const MethodTable* table = table_of(tables, id);
    if (table == nullptr) continue;
    for (const auto& field : table->fields) {
      const auto* enrichment = field.type.get_if<model::FieldType::Enrichment>();
      if (enrichment == nullptr) continue;
      const auto& config = *enrichment->config;
      if (config.provider_id != kOwnProviderId ||
          (config.method_id != kSendRowMethodId && config.method_id != kSendListMethodId)) {
        continue;
      }
      if (auto next = literal_text(config.input_map, "target_table")) stack.emplace_back(*next);
    }
  }
  return {};
}

}  // namespace

CatalogProvider table_method_provider() {
  CatalogProvider provider;
  provider.id = std::string(kOwnProviderId);
  provider.display_name = "Korvell";
  provider.credential_shape = CredentialShape::BuiltIn;

  CatalogInput match_field = picker(
      declared_input("match_field", InputType::String, false, false, true,
                     "A target field whose value finds the row to update instead of adding one.", R"("fld_site")"),
      "korvell_field", {"target_table"});
  CatalogInput list = declared_input("list", InputType::Array, true, true, false,
                                     "The JSON list in this row whose items become rows, at most 100.",
                                     R"({"field_id":"fld_contacts","json_path":"/contacts"})");
  CatalogInput item_key = declared_input(
      "item_key", InputType::Array, true, false, true,
      "Dotted paths tried in order for the value that identifies an item across runs.", R"(["email","linkedin_url"])");
  CatalogInput value =
      declared_input("value", InputType::String, true, true, false, "This row's value to look for.", R"("fld_domain")");
  CatalogInput target_field =
      picker(declared_input("target_field", InputType::String, true, false, true,
                            "The target table's field compared with the value.", R"("fld_site")"),
             "korvell_field", {"target_table"});
  CatalogInput return_fields = declared_input("return_fields", InputType::Array, false, false, true,
                                              "The target fields returned for each matched row.", R"(["fld_company"])");
  CatalogInput limit =
      declared_input("limit", InputType::Integer, false, false, true,
                     "How many matched rows to return, 1 to 10; the count is always exact.", "10", "10");

  provider.methods = {
      table_method(
          std::string(kSendRowMethodId), "Send row to table", MethodKind::RowAction,
          "Write this row, or the fields you choose from it, as a row of another table. A re-run updates the "
          "row it wrote before (or the row whose match field holds the same value) instead of adding one. "
          "Writes rows to another table and writes history",
          R"({"target_table":"tbl_companies","mapping":[{"from":"fld_domain","to_field_id":"fld_site"}],"overwrite":"supplied"})",
          {target_table_input(), mapping_input(), match_field, overwrite_input()}, false),
      table_method(
          std::string(kSendListMethodId), "Send list to table", MethodKind::RowAction,
          "Write each item of a JSON list in this row as its own row of another table. At most 100 items per "
          "row; an item is known across runs by the first non-empty item key, so a re-run updates the rows it "
          "wrote before. Writes rows to another table and writes history",
          R"({"list":{"field_id":"fld_contacts","json_path":"/contacts"},"target_table":"tbl_people","item_key":["email","linkedin_url"],"mapping":[{"from":"email","to_field_id":"fld_email"}]})",
          {list, target_table_input(), item_key, mapping_input(), overwrite_input()}, false),
      table_method(
          std::string(kFindRowsMethodId), "Find rows in table", MethodKind::RowEnrich,
          "Find the rows of another table whose field matches this row's value. Domains, URLs, emails and "
          "LinkedIn URLs match after normalizing (acme.com matches https://www.acme.com/). Returns found, "
          "the exact count and up to 10 matched rows; on the same table the row counts itself. Reads only",
          R"({"value":"fld_domain","target_table":"tbl_accounts","target_field":"fld_website","return_fields":["fld_name"],"limit":10})",
          {value, target_table_input(), target_field, return_fields, limit}, true),
  };
  return provider;
}

bool is_table_method(std::string_view provider_id, std::string_view method_id) {
  return provider_id == kOwnProviderId &&
         (method_id == kSendRowMethodId || method_id == kSendListMethodId || method_id == kFindRowsMethodId);
}

std::optional<std::string_view> check_input_binding(const CatalogInput& input, const model::InputBinding& binding) {
  constexpr std::string_view kConstant = "constant_not_allowed";
  if (is_row_binding(binding)) return input.accepts_row_value ? std::nullopt : std::optional(kConstant);
  if (std::holds_alternative<model::InputBinding::Template>(binding.kind)) {
    return input.accepts_template ? std::nullopt : std::optional(kConstant);
  }
  if (!input.accepts_constant) return kConstant;
  const Value& value = std::get<model::InputBinding::Value>(binding.kind).value;
  const auto type = static_cast<InputType>(input.value_kind);
  if (!literal_fits(type, input, value)) return "wrong_type";
  return std::nullopt;
}

model::ModelError input_argument_error(std::string_view key, std::string_view code) {
  return model::ModelError::InvalidArgument{"inputs." + std::string(key), std::string(code)};
}

const Value* literal_input(const model::InputMap& inputs, std::string_view key) {
  auto it = inputs.find(std::string(key));
  if (it == inputs.end()) return nullptr;
  const auto* literal = std::get_if<model::InputBinding::Value>(&it->second.kind);
  return literal == nullptr ? nullptr : &literal->value;
}

bool choice_allows(std::string_view text, std::span<const std::string> choices) {
  return std::ranges::find(choices, text) != choices.end();
}

model::ModelResult<void> check_table_method_inputs(const model::EnrichmentConfig& config, const MethodTable& source,
                                                   std::span<const MethodTable> tables) {
  if (!is_table_method(config.provider_id, config.method_id)) {
    return std::unexpected(model::ModelError::invalid_value("method"));
  }
  const auto inputs = declared_inputs(config.method_id);
  const auto declared = [&](std::string_view key) -> const CatalogInput* {
    for (const auto& input : inputs) {
      if (input.key == key) return &input;
    }
    return nullptr;
  };
  const model::InputMap& map = config.input_map;
  for (const auto& [key, binding] : map) {
    const CatalogInput* input = declared(key);
    if (input == nullptr) return refuse(key, "unknown_input");
    if (auto code = check_input_binding(*input, binding)) return refuse(key, *code);
  }
  for (const auto& input : inputs) {
    if (input.required && !map.contains(input.key)) return refuse(input.key, "missing_required");
  }
  const auto target_id = literal_text(map, "target_table");
  const MethodTable* target = target_id ? table_of(tables, *target_id) : nullptr;
  if (target == nullptr) return refuse("target_table", "target_table_not_found");
  for (const auto& [key, binding] : map) {
    if (is_row_binding(binding) && field_of(source, row_binding_field(binding)) == nullptr) {
      return refuse(key, "field_not_in_source");
    }
  }
  // Runs read find_rows' value from the whole cell and send_list's list
  // through its item path: what they would refuse is refused here.
  if (auto it = map.find("value"); it != map.end() && config.method_id == kFindRowsMethodId &&
                                   std::holds_alternative<model::InputBinding::JsonPath>(it->second.kind)) {
    return refuse("value", "wrong_type");
  }
  if (auto it = map.find("list"); it != map.end()) {
    const auto* path = std::get_if<model::InputBinding::JsonPath>(&it->second.kind);
    if (path != nullptr && !read_item_path(path->json_path)) return refuse("list", "invalid_path");
  }
  for (std::string_view key : {"match_field", "target_field"}) {
    if (const Value* literal = literal_input(map, key); literal != nullptr && !names_target_field(*literal, *target)) {
      return refuse(key, "field_not_in_target");
    }
  }
  if (const Value* fields = literal_input(map, "return_fields"); fields != nullptr && fields->is_array()) {
    for (const Value& field : fields->as_array()) {
      if (!names_target_field(field, *target)) return refuse("return_fields", "field_not_in_target");
    }
  }
  if (const Value* limit = literal_input(map, "limit")) {
    const auto n = limit->is_number() ? unsigned_decimal(limit->as_number().text()) : std::nullopt;
    if (!n || *n < kMinFindRowsLimit || *n > kMaxFindRowsLimit) return refuse("limit", "limit_out_of_range");
  }
  if (const Value* keys = literal_input(map, "item_key")) {
    const bool paths =
        keys->is_array() && !keys->as_array().empty() && std::ranges::all_of(keys->as_array(), [](const Value& k) {
          return k.is_string() && model::dotted_path_to_pointer(k.as_string()).has_value();
        });
    if (!paths) return refuse("item_key", "invalid_path");
  }
  const bool list = config.method_id == kSendListMethodId;
  if (const Value* mapping = literal_input(map, "mapping")) {
    if (auto ok = check_send_mapping(*mapping, list, source, *target); !ok) return ok;
  }
  if (config.method_id == kFindRowsMethodId) return {};
  return check_send_cycle(source, target->id, tables);
}

bool sends_into_table(const model::FieldType& type, std::string_view table_id, bool list) {
  const auto* enrichment = type.get_if<model::FieldType::Enrichment>();
  if (enrichment == nullptr) return false;
  const auto& config = *enrichment->config;
  if (config.provider_id != kOwnProviderId || config.method_id != (list ? kSendListMethodId : kSendRowMethodId)) {
    return false;
  }
  return literal_text(config.input_map, "target_table") == table_id;
}

}  // namespace korvell::connector_kit
