#include "connectors/blitz/search_input.hpp"

#include <algorithm>

#include "connectors/ai_answer/ai_answer.hpp"
#include "connectors/declared/declared_provider.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors::blitz {

namespace {

using Kind = SearchFilterNode::Kind;
using Fields = std::vector<std::pair<std::string, SearchFilterNode>>;

constexpr std::uint64_t kBig = 9007199254740991ULL;
constexpr std::size_t kMaxTextChars = 256;
constexpr std::size_t kMaxInputBytes = 8'192;

SearchFilterNode object(Fields fields) {
  SearchFilterNode node;
  node.kind = Kind::Object;
  node.fields = std::move(fields);
  return node;
}
SearchFilterNode texts(std::size_t max, std::vector<std::string> allowed = {}) {
  SearchFilterNode node;
  node.kind = Kind::TextList;
  node.max_items = max;
  node.allowed = std::move(allowed);
  return node;
}
SearchFilterNode range(std::uint64_t lowest, std::uint64_t highest) {
  SearchFilterNode node;
  node.kind = Kind::IntegerRange;
  node.lowest = lowest;
  node.highest = highest;
  return node;
}
SearchFilterNode boolean() { return SearchFilterNode{}; }
SearchFilterNode cursor() {
  SearchFilterNode node;
  node.kind = Kind::Cursor;
  return node;
}
SearchFilterNode include_exclude(std::size_t max = 50, std::vector<std::string> allowed = {}) {
  return object({{"include", texts(max, allowed)}, {"exclude", texts(max, allowed)}});
}
SearchFilterNode min_max(std::uint64_t highest = kBig) {
  return object({{"min", range(0, highest)}, {"max", range(0, highest)}});
}

const std::vector<std::string> kContinents = {"Africa",        "Antarctica", "Asia",         "Europe",
                                              "North America", "Oceania",    "South America"};
const std::vector<std::string> kSalesRegions = {"NORAM", "LATAM", "EMEA", "APAC"};
const std::vector<std::string> kEmployeeRanges = {"1-10",     "11-50",     "51-200",     "201-500",
                                                  "501-1000", "1001-5000", "5001-10000", "10001+"};
const std::vector<std::string> kMailProviders = {"any",
                                                 "google",
                                                 "microsoft",
                                                 "zoho",
                                                 "godaddy",
                                                 "proofpoint",
                                                 "mimecast",
                                                 "barracuda",
                                                 "cloudflare",
                                                 "ionos",
                                                 "hostinger",
                                                 "namecheap",
                                                 "fastmail",
                                                 "proton",
                                                 "strato",
                                                 "ovh",
                                                 "siteground",
                                                 "opensrs",
                                                 "one_com",
                                                 "tencent",
                                                 "titan",
                                                 "20i",
                                                 "rackspace",
                                                 "alibaba",
                                                 "open_xchange",
                                                 "infomaniak",
                                                 "jimdo",
                                                 "netease",
                                                 "gandi",
                                                 "register_it",
                                                 "hetzner",
                                                 "yahoo",
                                                 "amazon",
                                                 "yandex",
                                                 "locaweb",
                                                 "uol_host",
                                                 "fasthosts",
                                                 "kinghost",
                                                 "t_online",
                                                 "hostopia",
                                                 "united_domains",
                                                 "hostpoint",
                                                 "mijndomein",
                                                 "icloud",
                                                 "reg123",
                                                 "mailhostbox",
                                                 "transip",
                                                 "natro",
                                                 "names_co_uk",
                                                 "intermedia",
                                                 "hostnet",
                                                 "aruba",
                                                 "loopia",
                                                 "netcup",
                                                 "lolipop",
                                                 "simply",
                                                 "domeneshop",
                                                 "hornetsecurity",
                                                 "mailchannels",
                                                 "appriver",
                                                 "trendmicro",
                                                 "spamexperts",
                                                 "cisco",
                                                 "sophos",
                                                 "mesh",
                                                 "mailinblack"};

SearchFilterNode company_filters(bool people_search) {
  Fields fields;
  if (people_search) fields.emplace_back("linkedin_url", texts(50));
  for (const char* key : {"name", "industry", "type"}) fields.emplace_back(key, include_exclude());
  fields.emplace_back("employee_range", texts(50, kEmployeeRanges));
  fields.emplace_back("employee_count", min_max());
  fields.emplace_back("revenue", min_max());
  fields.emplace_back("min_linkedin_followers", range(0, kBig));
  fields.emplace_back("naics_code", include_exclude());
  fields.emplace_back("sic_code", include_exclude());
  for (const char* key : {"web_traffic", "ad_spend", "total_funding", "last_funding_amount", "last_funding_year"}) {
    fields.emplace_back(key, min_max());
  }
  for (const char* key : {"last_funding_type", "lead_investors", "keywords"})
    fields.emplace_back(key, include_exclude());
  fields.emplace_back("founded_year", min_max());
  fields.emplace_back("mx", object({{"provider", include_exclude(50, kMailProviders)}}));
  Fields hq;
  hq.emplace_back("city", include_exclude());
  if (!people_search) hq.emplace_back("state", include_exclude());
  hq.emplace_back("country_code", texts(50));
  hq.emplace_back("continent", texts(50, kContinents));
  hq.emplace_back("sales_region", texts(50, kSalesRegions));
  fields.emplace_back("hq", object(std::move(hq)));
  return object(std::move(fields));
}

bool fits_text(const json::Value& value, const SearchFilterNode& node) {
  if (!value.is_string()) return false;
  const std::string& text = value.as_string();
  if (platform::unicode::trim(text).empty()) return false;
  std::size_t count = 0;
  for (const platform::unicode::Scalar scalar : platform::unicode::Utf8Scalars(text)) {
    const char32_t c = scalar.value;
    if (c < 32 || (c >= 127 && c <= 159)) return false;
    ++count;
  }
  if (count > kMaxTextChars) return false;
  return node.allowed.empty() || std::find(node.allowed.begin(), node.allowed.end(), text) != node.allowed.end();
}

std::string refusal(std::string_view method_id) {
  return "blitz " + std::string(method_id) + " input; use the published input_schema";
}

}  // namespace

const SearchFilterNode& people_search_filters() {
  static const SearchFilterNode tree = [] {
    SearchFilterNode people = object({
        {"job_title",
         object({{"include", texts(50)}, {"exclude", texts(50)}, {"include_linkedin_headline", boolean()}})},
        {"job_function", texts(50)},
        {"job_level", texts(50, {"C-Team", "VP", "Director", "Manager", "Staff", "Other"})},
        {"min_connections", range(0, 500)},
        {"location", object({{"city", include_exclude()},
                             {"country_code", texts(50)},
                             {"continent", texts(50, kContinents)},
                             {"sales_region", texts(50, kSalesRegions)}})},
        {"education", object({{"include", texts(50)},
                              {"exclude", texts(50)},
                              {"start_year", min_max(2100)},
                              {"end_year", min_max(2100)}})},
        {"include_active_jobs", boolean()},
        {"include_past_jobs", boolean()},
        {"is_recent_hire", boolean()},
        {"job_description", object({{"include", texts(50)}, {"exclude", texts(20)}})},
    });
    return object({{"people", std::move(people)},
                   {"company", company_filters(true)},
                   {"max_results", range(1, 50)},
                   {"cursor", cursor()}});
  }();
  return tree;
}

const SearchFilterNode& company_search_filters() {
  static const SearchFilterNode tree =
      object({{"company", company_filters(false)}, {"max_results", range(1, 50)}, {"cursor", cursor()}});
  return tree;
}

json::Value search_input_schema(const SearchFilterNode& node) {
  json::Object schema;
  switch (node.kind) {
    case Kind::Object: {
      schema.append("type", "object");
      json::Object properties;
      for (const auto& [name, child] : node.fields) properties.append(name, search_input_schema(child));
      schema.append("properties", std::move(properties));
      schema.append("minProperties", 1);
      schema.append("additionalProperties", false);
      break;
    }
    case Kind::TextList: {
      schema.append("type", "array");
      json::Object items;
      items.append("type", "string");
      items.append("minLength", 1);
      items.append("maxLength", static_cast<std::uint64_t>(kMaxTextChars));
      if (!node.allowed.empty()) {
        json::Array values;
        for (const std::string& value : node.allowed) values.emplace_back(value);
        items.append("enum", std::move(values));
      }
      schema.append("items", std::move(items));
      schema.append("minItems", 1);
      schema.append("maxItems", static_cast<std::uint64_t>(node.max_items));
      break;
    }
    case Kind::IntegerRange:
      schema.append("type", "integer");
      schema.append("minimum", node.lowest);
      schema.append("maximum", node.highest);
      break;
    case Kind::Boolean:
      schema.append("type", "boolean");
      break;
    case Kind::Cursor:
      schema.append("type", json::Array{json::Value("string"), json::Value("null")});
      schema.append("minLength", 1);
      schema.append("maxLength", 1024);
      break;
  }
  return json::Value(std::move(schema));
}

std::optional<json::Value> blitz_input_schema(std::string_view method_id) {
  if (method_id == "find_people") {
    json::Value schema = search_input_schema(people_search_filters());
    json::Object people;
    people.append("required", json::Array{json::Value("people")});
    json::Object company;
    company.append("required", json::Array{json::Value("company")});
    schema.as_object().append("anyOf", json::Array{json::Value(std::move(people)), json::Value(std::move(company))});
    schema.as_object().append(
        "description",
        "Translate the user's criteria into these fields. Titles and cities accept arbitrary text, including "
        "non-English text. people.location is where the person is based; company.hq is company headquarters. Use "
        "employee_count.min/max for exact numeric headcounts, or employee_range for listed size bands. All filters "
        "combine with AND; values within include combine with OR. Omit unspecified filters. max_results is the page "
        "size, not the total; the import follows the cursor across pages until its row limit.");
    return schema;
  }
  if (method_id == "company_search") {
    json::Value schema = search_input_schema(company_search_filters());
    schema.as_object().append("required", json::Array{json::Value("company")});
    schema.as_object().append(
        "description",
        "Translate the user's criteria into company filters. company.hq is headquarters (city, state, country_code). "
        "Use employee_count.min/max for exact numeric headcounts, or employee_range for listed size bands. All "
        "filters combine with AND; values within include combine with OR. Omit unspecified filters. max_results is "
        "the page size, not the total; the import follows the cursor across pages until its row limit.");
    return schema;
  }
  return std::nullopt;
}

bool input_fits_filter_tree(const SearchFilterNode& node, const json::Value& value) {
  switch (node.kind) {
    case Kind::Object: {
      if (!value.is_object() || value.as_object().empty()) return false;
      for (const auto& [key, member] : value.as_object()) {
        const auto field = std::find_if(node.fields.begin(), node.fields.end(),
                                        [&](const auto& candidate) { return candidate.first == key; });
        if (field == node.fields.end() || !input_fits_filter_tree(field->second, member)) return false;
      }
      const auto low = ai::unsigned_integer(value.as_object().find("min"));
      const auto high = ai::unsigned_integer(value.as_object().find("max"));
      return !(low && high && *high < *low);
    }
    case Kind::TextList: {
      if (!value.is_array() || value.as_array().empty() || value.as_array().size() > node.max_items) return false;
      return std::all_of(value.as_array().begin(), value.as_array().end(),
                         [&](const json::Value& item) { return fits_text(item, node); });
    }
    case Kind::IntegerRange: {
      const auto number = ai::unsigned_integer(&value);
      return number && *number >= node.lowest && *number <= node.highest;
    }
    case Kind::Boolean:
      return value.is_bool();
    case Kind::Cursor: {
      if (value.is_null()) return true;
      if (!value.is_string()) return false;
      auto token = cursor_token_from_text(value.as_string());
      return token && std::get<connector_kit::PageCursor>(*token).cursor == value.as_string();
    }
  }
  return false;
}

json::Value blitz_search_body(const json::Value& inputs) {
  json::Object body;
  const json::Object empty;
  const json::Object& given = inputs.is_object() ? inputs.as_object() : empty;
  for (std::string_view key : {"people", "company"}) {
    if (const json::Value* filters = given.find(key);
        filters != nullptr && filters->is_object() && !filters->as_object().empty()) {
      body.append(std::string(key), *filters);
    }
  }
  if (const json::Value* max = given.find("max_results"); max != nullptr && !max->is_null()) {
    body.append("max_results", *max);
  }
  if (const json::Value* at = given.find("cursor");
      at != nullptr && at->is_string() && !platform::unicode::trim(at->as_string()).empty()) {
    body.append("cursor", *at);
  }
  return json::Value(std::move(body));
}

std::optional<model::ModelResult<json::Value>> blitz_search_request_body(std::string_view method_id,
                                                                         const json::Value& inputs) {
  const SearchFilterNode* tree = method_id == "find_people"      ? &people_search_filters()
                                 : method_id == "company_search" ? &company_search_filters()
                                                                 : nullptr;
  if (tree == nullptr) return std::nullopt;
  const bool fits =
      json::write(inputs).size() <= kMaxInputBytes && input_fits_filter_tree(*tree, inputs) &&
      (inputs.as_object().contains("company") || (method_id == "find_people" && inputs.as_object().contains("people")));
  if (!fits)
    return model::ModelResult<json::Value>(std::unexpected(model::ModelError::invalid_value(refusal(method_id))));
  return model::ModelResult<json::Value>(blitz_search_body(inputs));
}

}  // namespace korvell::connectors::blitz
