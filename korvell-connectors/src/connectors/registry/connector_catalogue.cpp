#include "connectors/registry/connector_catalogue.hpp"

#include <array>
#include <mutex>

#include "connectors/provider_declarations.hpp"
#include "connectors/registry/connector_registry.hpp"

namespace korvell::connectors {

namespace {

using connector_kit::CatalogInput;
using connector_kit::CatalogMethod;
using connector_kit::CatalogProvider;
using connector_kit::OutcomeClass;
using connector_kit::ResultCapability;

constexpr std::array<std::string_view, 26> kCatalogueOrder = {
    "leadmagic", "bounceban",  "reoon",      "millionverifier", "findymail", "prospeo",  "icypeas", "serper",
    "blitz",     "korvell",    "emailbison", "anthropic",       "openai",    "parallel", "spider",  "instantly",
    "smartlead", "exa",        "leadocean",  "theirstack",      "apify",     "datagma",  "zenrows", "aiark",
    "adyntel",   "custom_http"};

constexpr std::string_view kOwnSource = "Korvell's own table method: the answer is built in process";

// An input of the built-in methods. The two marks the window and the agent
// tools read: whether a row's value may fill it, and whether a typed value may.
CatalogInput own_input(std::string key, InputType type, bool required, std::string description,
                       std::optional<std::string> label = std::nullopt) {
  CatalogInput input;
  input.key = std::move(key);
  input.value_kind = static_cast<std::uint8_t>(type);
  input.required = required;
  input.description = std::move(description);
  input.label = std::move(label);
  static constexpr std::array<std::string_view, 8> kRowValues = {
      "list", "value", "person_linkedin_url", "company_linkedin_url", "people", "company", "max_results", "cursor"};
  input.accepts_row_value = std::find(kRowValues.begin(), kRowValues.end(), input.key) != kRowValues.end();
  input.accepts_constant = input.key != "list" && input.key != "value";
  return input;
}

// An input whose values come from the workspace: a table, or a field of the
// table an earlier input names.
CatalogInput picked_input(std::string key, std::string picker, std::vector<std::string> depends_on, bool required,
                          std::string description, std::optional<std::string> example = std::nullopt) {
  CatalogInput input = own_input(std::move(key), InputType::String, required, std::move(description));
  input.options = connector_kit::PickerOptions{std::move(picker), std::move(depends_on)};
  input.example_json = std::move(example);
  return input;
}

CatalogInput target_table() {
  return picked_input("target_table", "korvell_table", {}, true,
                      "The table of this workspace the rows go to or are read from.", "\"tbl_companies\"");
}

CatalogInput mapping() {
  CatalogInput input =
      own_input("mapping", InputType::Array, true, "Which values fill which target fields, at most 256.");
  CatalogInput from =
      own_input("from", InputType::String, true,
                "What is sent: a field of this table (Send row) or a dotted path in each list item (Send list).");
  from.example_json = "\"company.domain\"";
  input.item_properties = {std::move(from), picked_input("to_field_id", "korvell_field", {"target_table"}, true,
                                                         "The target field it fills.", "\"fld_site\"")};
  input.item_properties.back().description = "The target table's field it fills.";
  return input;
}

CatalogInput overwrite() {
  CatalogInput input = own_input("overwrite", InputType::Enum, false,
                                 "On a matched row: replace the mapped fields, or fill only the empty ones.");
  input.choices = {"supplied", "fill_empty"};
  input.default_json = "\"supplied\"";
  return input;
}

std::shared_ptr<const connector_kit::DeclaredResult> sent_rows_result() {
  connector_kit::DeclaredResult result;
  result.capability = ResultCapability::Action;
  result.fields = {{"value", "/sent"}};
  result.rules = {{"/status", connector_kit::RuleEquals{"created"}, OutcomeClass::Created, false},
                  {"/status", connector_kit::RuleEquals{"updated"}, OutcomeClass::Updated, false},
                  {"/status", connector_kit::RuleEquals{"unchanged"}, OutcomeClass::AlreadyExists, false}};
  result.source = std::string(kOwnSource);
  return std::make_shared<const connector_kit::DeclaredResult>(std::move(result));
}

std::shared_ptr<const connector_kit::DeclaredResult> found_rows_result() {
  connector_kit::DeclaredResult result;
  result.capability = ResultCapability::Record;
  result.fields = {{"value", "/count"}};
  result.rules = {{"/found", connector_kit::RuleIs{true}, OutcomeClass::Found, false},
                  {"/", connector_kit::RuleCheck::Any, OutcomeClass::NotFound, false}};
  result.source = std::string(kOwnSource);
  return std::make_shared<const connector_kit::DeclaredResult>(std::move(result));
}

CatalogMethod own_method(std::string id, std::string label, MethodKind kind, HttpVerb verb,
                         std::vector<std::string> outputs, bool keyed) {
  CatalogMethod method;
  if (keyed) method.auth = connector_kit::HeaderAuth{"x-api-key", ""};
  method.id = std::move(id);
  method.label = std::move(label);
  method.kind = kind;
  method.verb = verb;
  method.path = "/";
  method.output_fields = std::move(outputs);
  return method;
}

std::vector<std::string> sent_outputs() {
  return {"status", "target_table_id", "sent", "created", "updated", "unchanged", "skipped", "record_ids"};
}

CatalogInput linkedin_input(std::string key, std::string label, std::string description) {
  return own_input(std::move(key), InputType::Url, true, std::move(description), std::move(label));
}

}  // namespace

std::span<const std::string_view> catalogue_provider_order() { return kCatalogueOrder; }

CatalogProvider own_table_provider() {
  CatalogProvider provider;
  provider.id = "korvell";
  provider.display_name = "Korvell";
  provider.category = "Built in";
  provider.logo_key = "korvell";
  provider.long_running = false;
  provider.credential_shape = CredentialKind::BuiltIn;

  CatalogMethod send_row =
      own_method("send_row", "Send row to table", MethodKind::RowAction, HttpVerb::Post, sent_outputs(), false);
  send_row.description =
      "Writes this row, or chosen fields of it, as a row of another table; a re-run updates the row it wrote "
      "before (or the row whose match field holds the same value) instead of adding one. Writes history.";
  send_row.answer.success_text = "Rows sent: {/sent}";
  send_row.inputs = {
      target_table(), mapping(),
      picked_input("match_field", "korvell_field", {"target_table"}, false,
                   "A target field whose value finds the row to update instead of adding one.", "\"fld_site\""),
      overwrite()};
  send_row.example_input =
      R"({"target_table":"tbl_companies","mapping":[{"from":"fld_domain","to_field_id":"fld_site"}],"overwrite":"supplied"})";
  send_row.result = sent_rows_result();

  CatalogMethod send_list =
      own_method("send_list", "Send list to table", MethodKind::RowAction, HttpVerb::Post, sent_outputs(), false);
  send_list.description =
      "Writes each item of a JSON list in this row as its own row of another table, at most 100 items per row; an "
      "item is recognised across runs by its first non-empty item key, so a re-run updates the rows it wrote "
      "before. Writes history.";
  send_list.answer.success_text = "Rows sent: {/sent}";
  CatalogInput list =
      own_input("list", InputType::Array, true, "The JSON list in this row whose items become rows, at most 100.");
  list.example_json = R"({"field_id":"fld_contacts","json_path":"/contacts"})";
  CatalogInput item_key = own_input("item_key", InputType::Array, true,
                                    "Dotted paths tried in order for the value that identifies an item across runs.");
  item_key.example_json = R"(["email","linkedin_url"])";
  send_list.inputs = {std::move(list), target_table(), std::move(item_key), mapping(), overwrite()};
  send_list.example_input =
      R"({"list":{"field_id":"fld_contacts","json_path":"/contacts"},"target_table":"tbl_people","item_key":["email","linkedin_url"],"mapping":[{"from":"email","to_field_id":"fld_email"}]})";
  send_list.result = sent_rows_result();

  CatalogMethod find_rows = own_method("find_rows", "Find rows in table", MethodKind::RowEnrich, HttpVerb::Get,
                                       {"found", "count", "matches"}, false);
  find_rows.description =
      "Finds the rows of another table whose field matches this row's value; domains, URLs, emails and LinkedIn "
      "URLs match after normalising. Returns found, the exact count and up to 10 matched rows. Reads only.";
  find_rows.answer.success_text = "Found {/count}";
  CatalogInput limit = own_input("limit", InputType::Integer, false,
                                 "How many matched rows to return, 1 to 10; the count is always exact.");
  limit.default_json = "10";
  find_rows.inputs = {
      own_input("value", InputType::String, true, "This row's value to look for."), target_table(),
      picked_input("target_field", "korvell_field", {"target_table"}, true,
                   "The target table's field compared with the value."),
      own_input("return_fields", InputType::Array, false, "The target fields returned for each matched row."),
      std::move(limit)};
  find_rows.example_input =
      R"({"value":"fld_domain","target_table":"tbl_accounts","target_field":"fld_website","return_fields":["fld_name"],"limit":10})";
  find_rows.result = found_rows_result();

  CatalogInput max_results =
      own_input("max_results", InputType::Integer, false,
                "How many results each page holds, 1 to 50; not the import's total.", "Results per page");
  CatalogInput cursor =
      own_input("cursor", InputType::String, false, "Where the next page starts, from the previous page's answer.");
  CatalogMethod people_search = own_method("people_search", "People Search", MethodKind::ListImport, HttpVerb::Post,
                                           {"full_name", "linkedin_url", "headline", "location"}, true);
  people_search.description =
      "Searches people by filter objects; max_results is per page (1 to 50), not the import's total; at least one "
      "filter is required; each result is one person, without email or phone.";
  people_search.inputs = {
      own_input("people", InputType::Object, false,
                "People filters: job_title, job_function, job_level, min_connections, location and education.",
                "People filters"),
      own_input("company", InputType::Object, false,
                "Filters on each person's company: name, industry, employee_range, employee_count, keywords and hq.",
                "Company filters"),
      max_results, cursor};
  people_search.result_path = "/results";
  people_search.output_paths = {"/first_name",
                                "/last_name",
                                "/full_name",
                                "/headline",
                                "/linkedin_url",
                                "/location/city",
                                "/location/state_code",
                                "/location/country_code",
                                "/experiences/0/job_title",
                                "/experiences/0/company_name",
                                "/experiences/0/company_domain"};
  people_search.example_input =
      R"({"people":{"job_title":{"include":["Founder"]},"location":{"city":{"include":["Portland"]},"country_code":["US"]}},"max_results":50})";

  CatalogMethod company_search = own_method("company_search", "Company Search", MethodKind::ListImport, HttpVerb::Post,
                                            {"name", "domain", "linkedin_url", "industry"}, true);
  company_search.description =
      "Searches companies by filter objects; max_results is per page (1 to 50), not the import's total; at least "
      "one filter is required; each result is one company, without people, email or phone.";
  company_search.inputs = {
      own_input("company", InputType::Object, false,
                "Company filters: name, industry, keywords, type, employee_range, employee_count, revenue, "
                "founded_year, total_funding and hq.",
                "Company filters"),
      max_results, cursor};
  company_search.result_path = "/results";
  company_search.output_paths = {
      "/name",    "/domain",   "/website",         "/linkedin_url", "/industry", "/size", "/employees_on_linkedin",
      "/hq/city", "/hq/state", "/hq/country_code", "/founded_year"};
  company_search.example_input =
      R"({"company":{"industry":{"include":["Software Development"]},"hq":{"city":{"include":["Austin"]},"country_code":["US"]},"employee_range":["51-200"]},"max_results":50})";

  const auto person_url = [] {
    return linkedin_input("person_linkedin_url", "Person LinkedIn URL", "The person's LinkedIn profile URL.");
  };
  CatalogMethod find_work_email =
      own_method("find_work_email", "Find Work Email", MethodKind::RowEnrich, HttpVerb::Post, {"found", "email"}, true);
  find_work_email.description = "Find a work email from a LinkedIn profile URL.";
  find_work_email.inputs = {person_url()};
  CatalogMethod find_phone =
      own_method("find_phone", "Find Phone", MethodKind::RowEnrich, HttpVerb::Post, {"found", "phone"}, true);
  find_phone.description = "Find a mobile or direct phone number from a LinkedIn profile URL.";
  find_phone.inputs = {person_url()};
  CatalogMethod person_enrichment = own_method(
      "person_enrichment", "Person Enrichment", MethodKind::RowEnrich, HttpVerb::Post,
      {"found", "full_name", "linkedin_url", "headline", "job_title", "company_name", "company_domain", "person"},
      true);
  person_enrichment.description = "Get a person's full profile and career history from a LinkedIn profile URL.";
  person_enrichment.inputs = {person_url()};
  CatalogMethod company_enrichment =
      own_method("company_enrichment", "Company Enrichment", MethodKind::RowEnrich, HttpVerb::Post,
                 {"found", "name", "domain", "website", "linkedin_url", "industry", "size", "company"}, true);
  company_enrichment.description = "Get a full company profile from a company LinkedIn URL.";
  company_enrichment.inputs = {
      linkedin_input("company_linkedin_url", "Company LinkedIn URL", "The company's LinkedIn page URL.")};
  for (CatalogMethod* m : {&find_work_email, &find_phone, &person_enrichment}) {
    m->example_input = R"({"person_linkedin_url":"https://www.linkedin.com/in/jane-doe"})";
  }
  company_enrichment.example_input = R"({"company_linkedin_url":"https://www.linkedin.com/company/acme"})";

  provider.methods = {std::move(send_row),      std::move(send_list),         std::move(find_rows),
                      std::move(people_search), std::move(company_search),    std::move(find_work_email),
                      std::move(find_phone),    std::move(person_enrichment), std::move(company_enrichment)};
  return provider;
}

CatalogProvider custom_http_provider() {
  CatalogProvider provider;
  provider.id = std::string(connector_kit::kCustomHttpProviderId);
  provider.display_name = "HTTP request";
  provider.category = "Custom";
  provider.logo_key = "korvell";
  provider.long_running = true;
  provider.credential_shape = CredentialKind::ApiKey;
  CatalogMethod request = own_method(std::string(connector_kit::kCustomHttpMethodId), "HTTP request",
                                     MethodKind::RowEnrich, HttpVerb::Post, {}, false);
  request.description = "Call any HTTPS API with BYOK auth headers.";
  provider.methods = {std::move(request)};
  return provider;
}

std::vector<const DeclaredObject*> catalog_object_lists(const DeclarationLookup& declaration_of) {
  std::vector<const DeclaredObject*> out;
  for (const DeclarationGetter& getter : declaration_getters()) {
    if (const ConnectorDeclaration* d = declaration_of(getter.provider)) {
      for (const DeclaredObject& object : d->objects) out.push_back(&object);
    }
  }
  return out;
}

std::shared_ptr<const connector_kit::ConnectorCatalog> build_connector_catalog(
    const DeclarationLookup& declaration_of) {
  auto catalog = std::make_shared<connector_kit::ConnectorCatalog>();
  for (std::string_view provider : kCatalogueOrder) {
    if (provider == connector_kit::kOwnProviderId) {
      catalog->providers.push_back(own_table_provider());
    } else if (provider == connector_kit::kCustomHttpProviderId) {
      catalog->providers.push_back(custom_http_provider());
    } else if (const ConnectorDeclaration* d = declaration_of(provider)) {
      catalog->providers.push_back(d->catalog);
    }
  }
  catalog->providers.shrink_to_fit();
  catalog->input_key_renames = {{"exa", "answer", "outputSchema", "schema"}};
  catalog->hook_registry_builder = [] { return build_connector_registry(std::nullopt); };
  catalog->method_pairs = {{"korvell", "send_row"}, {"korvell", "send_list"}, {"korvell", "find_rows"}};
  return catalog;
}

std::shared_ptr<const connector_kit::ConnectorCatalog> connector_catalog() {
  static const std::shared_ptr<const connector_kit::ConnectorCatalog> catalog =
      build_connector_catalog([](std::string_view provider) { return provider_declaration(provider); });
  return catalog;
}

}  // namespace korvell::connectors
