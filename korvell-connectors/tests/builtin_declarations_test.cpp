// The 24 compiled-in declaration files: each loads, says what its catalogue
// entry promises, and can be sent as declared.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "connectors/declaration/loader.hpp"
#include "connectors/declaration/method_checks.hpp"
#include "connectors/embedded_texts.hpp"
#include "connectors/provider_declarations.hpp"

namespace korvell::connectors {
namespace {

struct FileCase {
  std::string_view provider;
  std::string_view name;
  Tier tier;
  std::string_view category;
  std::uint32_t version;
  std::size_t methods;
  std::string_view auth;  // "fields", "header <name>" or "query <name>"
  std::string_view prefix;
  Resend resend;
  std::optional<std::uint32_t> per_minute;
  std::optional<std::uint64_t> timeout_ms;
  bool long_running;
};

constexpr auto O = Tier::Official;
constexpr auto C = Tier::Community;
constexpr auto N = Resend::Never;
constexpr auto U = Resend::UntilReceived;
constexpr std::nullopt_t none = std::nullopt;

const FileCase kFiles[] = {
    {"adyntel", "Adyntel", O, "Ads intelligence", 1, 5, "fields", "", N, none, 90000, true},
    {"aiark", "AI Ark", O, "People", 1, 4, "header X-TOKEN", "", U, 300, none, false},
    {"anthropic", "Anthropic", O, "AI", 1, 2, "header x-api-key", "", U, 50, 300000, true},
    {"apify", "Apify", O, "Search", 1, 3, "header Authorization", "Bearer ", N, 60, 300000, true},
    {"blitz", "Blitz", O, "People", 1, 6, "header x-api-key", "", U, 1200, none, false},
    {"bounceban", "BounceBan", O, "Email enrichment", 1, 1, "header Authorization", "", U, 1500, 90000, false},
    {"datagma", "Datagma", C, "People", 1, 3, "query apiId", "", U, none, none, false},
    {"emailbison", "EmailBison", O, "Sequences", 3, 32, "header Authorization", "Bearer ", N, 600, none, false},
    {"exa", "Exa", O, "Search", 1, 3, "header x-api-key", "", U, 600, 150000, true},
    {"findymail", "Findymail", O, "Email enrichment", 1, 7, "header Authorization", "Bearer ", U, none, none, false},
    {"icypeas", "Icypeas", O, "Email enrichment", 1, 3, "header Authorization", "", U, 600, none, false},
    {"instantly", "Instantly", O, "Email outreach", 2, 11, "header Authorization", "Bearer ", N, 6000, none, false},
    {"leadmagic", "LeadMagic", O, "Email enrichment", 1, 10, "header X-API-Key", "", U, 600, none, false},
    {"leadocean", "LeadOcean", O, "People", 1, 7, "header x-api-key", "", U, 300, none, false},
    {"millionverifier", "MillionVerifier", C, "Email enrichment", 1, 1, "query api", "", U, 9600, 30000, false},
    {"openai", "OpenAI", O, "AI", 1, 2, "header Authorization", "Bearer ", U, 500, 300000, true},
    {"parallel", "Parallel", O, "Search", 1, 1, "header x-api-key", "", U, 600, 150000, true},
    {"prospeo", "Prospeo", O, "Email enrichment", 1, 4, "header X-KEY", "", U, 20, none, false},
    {"reoon", "Reoon", O, "Email enrichment", 1, 2, "query key", "", U, none, none, false},
    {"serper", "Serper", O, "Search", 1, 6, "header X-API-KEY", "", U, 3000, none, false},
    {"smartlead", "Smartlead", O, "Sequences", 1, 12, "query api_key", "", N, 60, none, false},
    {"spider", "Spider", O, "Fetch", 1, 1, "header Authorization", "Bearer ", U, 10000, 150000, true},
    {"theirstack", "TheirStack", O, "Search", 1, 3, "header Authorization", "Bearer ", U, 240, none, false},
    {"zenrows", "ZenRows", C, "Fetch", 1, 3, "query apikey", "", U, none, 200000, true},
};

// The method ids of every provider, grouped by kind.
struct MethodsCase {
  std::string_view provider;
  std::vector<std::string_view> row_enrich, row_action, list_import, provider_action;
};

const MethodsCase kMethods[] = {
    {"adyntel", {"meta_ads", "google_ads", "linkedin_ads", "tiktok_ads", "domain_keywords"}, {}, {}, {}},
    {"aiark", {"export_person", "mobile_phone_finder"}, {}, {"search_people", "search_companies"}, {}},
    {"anthropic", {"generate", "extract"}, {}, {}, {}},
    {"apify", {"website_contacts", "linkedin_profile"}, {}, {"maps_search"}, {}},
    {"blitz",
     {"find_work_email", "find_phone", "person_enrichment", "company_enrichment"},
     {},
     {"find_people", "company_search"},
     {}},
    {"bounceban", {"email_validation"}, {}, {}, {}},
    {"datagma", {"enrich_person", "enrich_company", "phone_finder"}, {}, {}, {}},
    {"emailbison",
     {"lead_get", "reply_thread"},
     {"lead_create", "lead_update", "lead_add_to_campaign", "reply_send", "reply_compose", "reply_forward", "mark_read",
      "mark_unread", "mark_interested", "mark_not_interested"},
     {},
     {"campaign_create",
      "campaign_update",
      "campaign_list",
      "campaign_get",
      "lead_list",
      "sender_list",
      "sender_get",
      "reply_list",
      "tags_list",
      "custom_variables_list",
      "custom_variables_create",
      "lead_enroll",
      "campaign_pause",
      "campaign_resume",
      "campaign_schedule_create",
      "sender_attach",
      "sender_remove",
      "sequence_create",
      "sequence_update",
      "reply_template_list"}},
    {"exa", {"answer", "contents"}, {}, {"search"}, {}},
    {"findymail",
     {"email_finder", "email_finder_linkedin", "email_validation", "phone_finder", "reverse_email_lookup",
      "company_lookup", "tech_lookup"},
     {},
     {},
     {}},
    {"icypeas", {"email_finder", "email_validation", "reverse_email_lookup"}, {}, {}, {}},
    {"instantly",
     {"verify_email", "lead_find"},
     {"lead_add_to_campaign", "lead_update"},
     {},
     {"leads_bulk_add", "campaign_list", "campaign_create", "campaign_activate", "campaign_pause", "lead_lists_list",
      "tag_list"}},
    {"leadmagic",
     {"email_finder", "email_validation", "profile_search", "email_from_profile", "mobile_finder", "company_search",
      "job_change_detector", "role_finder", "profile_lookup", "technographics"},
     {},
     {},
     {}},
    {"leadocean",
     {"get_lead", "get_company", "lookup_personal_email", "lookup_phone", "reverse_lookup"},
     {},
     {"find_leads", "find_companies"},
     {}},
    {"millionverifier", {"email_validation"}, {}, {}, {}},
    {"openai", {"generate", "extract"}, {}, {}, {}},
    {"parallel", {"search"}, {}, {}, {}},
    {"prospeo", {"enrich_person", "enrich_person_linkedin", "enrich_person_email", "enrich_company"}, {}, {}, {}},
    {"reoon", {"email_validation_quick", "email_validation"}, {}, {}, {}},
    {"serper", {"search_row", "maps_row", "reviews_row"}, {}, {"search", "maps", "reviews"}, {}},
    {"smartlead",
     {"lead_lookup", "lead_status_in_campaign"},
     {"lead_add_to_campaign", "lead_update", "lead_update_category", "lead_remove"},
     {},
     {"campaign_list", "campaign_create", "campaign_set_status", "leads_add_to_campaign", "client_list",
      "lead_category_list"}},
    {"spider", {"scrape"}, {}, {}, {}},
    {"theirstack", {"company_technographics"}, {}, {"find_jobs", "find_companies"}, {}},
    {"zenrows", {"scrape", "extract_css", "page_data"}, {}, {}, {}},
};

// Inputs of GET and DELETE methods that travel in a body that the provider's
// own code builds, not in the query: EmailBison removes senders with a DELETE
// that carries their ids as JSON.
const std::set<std::pair<std::string_view, std::string_view>> kHookBodyInputs = {
    {"emailbison:sender_remove", "sender_email_ids"},
};

std::string auth_text(const std::optional<ProviderAuth>& auth) {
  if (!auth) return "";
  if (const auto* header = std::get_if<connector_kit::HeaderAuth>(&*auth)) return "header " + header->name;
  if (const auto* query = std::get_if<connector_kit::QueryAuth>(&*auth)) return "query " + query->name;
  if (std::holds_alternative<connector_kit::FieldsAuth>(*auth)) return "fields";
  return "";
}

std::string auth_prefix(const std::optional<ProviderAuth>& auth) {
  const auto* header = auth ? std::get_if<connector_kit::HeaderAuth>(&*auth) : nullptr;
  return header != nullptr ? header->prefix : "";
}

const ConnectorDeclaration& loaded(std::string_view provider) {
  const ConnectorDeclaration* declaration = provider_declaration(provider);
  if (declaration == nullptr) {
    for (const EmbeddedDeclaration& e : embedded_declarations()) {
      if (e.provider != provider) continue;
      auto problem = load_declaration(e.text);
      ADD_FAILURE() << provider << ": "
                    << (problem ? "loads here" : problem.error().pointer + " " + problem.error().message);
    }
    static const ConnectorDeclaration kEmpty;
    return kEmpty;
  }
  return *declaration;
}

TEST(BuiltinDeclarations, EveryFileLoadsWithItsCatalogueEntry) {
  ASSERT_EQ(embedded_declarations().size(), std::size(kFiles));
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(std::string(c.provider));
    const ConnectorDeclaration& d = loaded(c.provider);
    if (d.catalog.id.empty()) continue;
    EXPECT_EQ(d.catalog.id, c.provider);
    EXPECT_EQ(d.catalog.display_name, c.name);
    EXPECT_EQ(d.catalog.logo_key, c.provider);
    EXPECT_EQ(d.tier, c.tier);
    EXPECT_EQ(d.catalog.category, c.category);
    EXPECT_EQ(d.version, c.version);
    EXPECT_EQ(d.catalog.methods.size(), c.methods);
    EXPECT_EQ(auth_text(d.catalog.methods.front().auth), c.auth);
    EXPECT_EQ(auth_prefix(d.catalog.methods.front().auth), c.prefix);
    EXPECT_EQ(d.resend, c.resend);
    EXPECT_EQ(d.catalog.rate_limit.has_value(), c.per_minute.has_value());
    if (c.per_minute && d.catalog.rate_limit) {
      EXPECT_EQ(d.catalog.rate_limit->requests, *c.per_minute);
      EXPECT_EQ(d.catalog.rate_limit->window_ms, 60000u);
    }
    EXPECT_EQ(d.catalog.request_timeout_ms, c.timeout_ms);
    EXPECT_EQ(d.catalog.long_running, c.long_running);
    EXPECT_EQ(d.base_url.empty(), c.provider == "emailbison");
    EXPECT_EQ(d.test.has_value(), c.provider == "adyntel");
    EXPECT_TRUE(d.tombstones.empty());
    EXPECT_TRUE(d.headers.empty());
  }
}

TEST(BuiltinDeclarations, MethodIdsAndKindsAreTheCatalogues) {
  for (const MethodsCase& c : kMethods) {
    SCOPED_TRACE(std::string(c.provider));
    const ConnectorDeclaration& d = loaded(c.provider);
    std::map<std::string, MethodKind> declared;
    for (const CatalogMethod& m : d.catalog.methods) declared.emplace(m.id, m.kind);
    std::map<std::string, MethodKind> expected;
    for (auto id : c.row_enrich) expected.emplace(id, MethodKind::RowEnrich);
    for (auto id : c.row_action) expected.emplace(id, MethodKind::RowAction);
    for (auto id : c.list_import) expected.emplace(id, MethodKind::ListImport);
    for (auto id : c.provider_action) expected.emplace(id, MethodKind::ProviderAction);
    EXPECT_EQ(declared, expected);
  }
}

// Actions report what they did; list imports classify nothing.
TEST(BuiltinDeclarations, ActionsCarrySuccessAndListImportsNoResult) {
  for (const DeclarationGetter& g : declaration_getters()) {
    for (const CatalogMethod& m : loaded(g.provider).catalog.methods) {
      SCOPED_TRACE(std::string(g.provider) + ":" + m.id);
      const bool action = m.kind == MethodKind::RowAction || m.kind == MethodKind::ProviderAction;
      EXPECT_EQ(m.answer.success_class.has_value(), action);
      if (m.kind == MethodKind::ListImport) {
        EXPECT_EQ(m.result, nullptr);
      }
    }
  }
}

TEST(BuiltinDeclarations, GetAndDeleteInputsTravelInTheQueryOrThePath) {
  for (const DeclarationGetter& g : declaration_getters()) {
    const ConnectorDeclaration& d = loaded(g.provider);
    for (std::size_t i = 0; i < d.catalog.methods.size(); ++i) {
      const CatalogMethod& m = d.catalog.methods[i];
      if (m.verb != HttpVerb::Get && m.verb != HttpVerb::Delete) continue;
      const MethodWiring& wiring = d.method_wirings[i];
      const std::string method = std::string(g.provider) + ":" + m.id;
      for (const CatalogInput& input : m.inputs) {
        if (kHookBodyInputs.contains({method, input.key})) continue;
        const bool wired = std::any_of(wiring.fields.begin(), wiring.fields.end(),
                                       [&](const DeclaredField& f) { return f.key == input.key; });
        EXPECT_TRUE(wired) << method << " input " << input.key << " has no query or path field";
      }
      for (const DeclaredField& f : wiring.fields) EXPECT_NE(wire_place(f), WirePlace::Body) << method;
    }
  }
}

TEST(BuiltinDeclarations, EveryPathPlaceholderIsFilledByAnInput) {
  for (const DeclarationGetter& g : declaration_getters()) {
    const ConnectorDeclaration& d = loaded(g.provider);
    for (std::size_t i = 0; i < d.catalog.methods.size(); ++i) {
      const CatalogMethod& m = d.catalog.methods[i];
      for (std::string_view name : path_placeholders(m.path)) {
        const auto& fields = d.method_wirings[i].fields;
        auto field = std::find_if(fields.begin(), fields.end(), [&](const DeclaredField& f) {
          return wire_place(f) == WirePlace::Path && f.wire_name == name;
        });
        ASSERT_NE(field, fields.end()) << g.provider << ":" << m.id << " {" << name << "}";
        const bool declared =
            std::any_of(m.inputs.begin(), m.inputs.end(), [&](const CatalogInput& in) { return in.key == field->key; });
        EXPECT_TRUE(declared) << g.provider << ":" << m.id << " fills {" << name << "} from an undeclared input";
      }
    }
  }
}

// The totals the catalogue's readers rely on (verbs, paging, kinds, objects).
TEST(BuiltinDeclarations, TotalsOverAllFiles) {
  std::map<HttpVerb, int> verbs;
  std::map<Pagination, int> pagination;
  std::map<MethodKind, int> kinds;
  int row_enrich_with_result = 0;
  std::map<std::string, std::size_t> objects;
  int with_pages = 0;
  for (const DeclarationGetter& g : declaration_getters()) {
    const ConnectorDeclaration& d = loaded(g.provider);
    for (const CatalogMethod& m : d.catalog.methods) {
      ++verbs[m.verb];
      ++pagination[m.pagination];
      ++kinds[m.kind];
      if (m.kind == MethodKind::RowEnrich && m.result != nullptr) ++row_enrich_with_result;
    }
    if (!d.objects.empty()) objects[std::string(g.provider)] = d.objects.size();
    if (d.pages) ++with_pages;
  }
  EXPECT_EQ(
      verbs,
      (std::map<HttpVerb, int>{
          {HttpVerb::Get, 29}, {HttpVerb::Post, 91}, {HttpVerb::Put, 1}, {HttpVerb::Patch, 9}, {HttpVerb::Delete, 2}}));
  EXPECT_EQ(pagination,
            (std::map<Pagination, int>{
                {Pagination::None, 110}, {Pagination::Cursor, 13}, {Pagination::Page, 6}, {Pagination::Offset, 3}}));
  EXPECT_EQ(kinds, (std::map<MethodKind, int>{{MethodKind::RowEnrich, 70},
                                              {MethodKind::RowAction, 16},
                                              {MethodKind::ListImport, 13},
                                              {MethodKind::ProviderAction, 33}}));
  EXPECT_EQ(row_enrich_with_result, 58);
  EXPECT_EQ(objects, (std::map<std::string, std::size_t>{{"emailbison", 4}, {"instantly", 3}, {"smartlead", 3}}));
  EXPECT_EQ(with_pages, 8);
}

}  // namespace
}  // namespace korvell::connectors
