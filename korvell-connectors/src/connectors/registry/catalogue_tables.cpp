#include "connectors/registry/catalogue_tables.hpp"

#include <algorithm>
#include <array>

namespace korvell::connectors {

namespace {

using connector_kit::OutcomeClass;
using connector_kit::ResultCapability;

// The index in the agent's order; each summary is the method's own first
// sentence.
constexpr std::array<MethodIndexEntry, 142> kMethodIndex = {{
    {std::nullopt, "leadmagic", "email_finder",
     "Finds a person's work email from their name and company domain or name.", 0, 0, 1, 0},
    {std::nullopt, "leadmagic", "email_validation", "Verifies one email address and names its mail provider.", 0, 1, 1,
     0},
    {std::nullopt, "leadmagic", "profile_search", "Gets a person's profile from their LinkedIn profile URL.", 1, 6, 1,
     0},
    {std::nullopt, "leadmagic", "email_from_profile", "Finds a person's work email from their LinkedIn profile URL.", 0,
     0, 1, 0},
    {std::nullopt, "leadmagic", "mobile_finder",
     "Finds a person's mobile number from their LinkedIn profile URL or work email.", 0, 2, 1, 0},
    {std::nullopt, "leadmagic", "company_search", "Gets a company's profile from its domain, name or LinkedIn page.", 1,
     7, 1, 0},
    {std::nullopt, "leadmagic", "job_change_detector", "Tells whether a person has left the company you know them at.",
     1, 8, 1, 0},
    {std::nullopt, "leadmagic", "role_finder", "Finds the person who holds a role at a company.", 1, 0, 1, 0},
    {std::nullopt, "leadmagic", "profile_lookup", "Gets the LinkedIn profile of the person behind a work email.", 1, 6,
     1, 0},
    {std::nullopt, "leadmagic", "technographics", "Lists the technologies a company uses.", 1, 8, 1, 0},
    {std::nullopt, "bounceban", "email_validation",
     "Verifies one email address, catch-all domains included, and says whether it is deliverable.", 0, 1, 1, 0},
    {std::nullopt, "reoon", "email_validation_quick",
     "Checks the syntax, domain and mail server of one address in about half a second, without an SMTP check.", 0, 1, 1,
     0},
    {std::nullopt, "reoon", "email_validation",
     "Verifies one address with an SMTP check of its mailbox and says whether it is safe to send to.", 0, 1, 1, 0},
    {std::nullopt, "millionverifier", "email_validation",
     "Verifies one email address in real time and says whether it is good, risky or bad.", 0, 1, 1, 0},
    {std::nullopt, "findymail", "email_finder",
     "Finds a person's verified work email from their full name and company domain.", 0, 0, 1, 0},
    {std::nullopt, "findymail", "email_finder_linkedin",
     "Finds a person's verified work email from their LinkedIn profile URL.", 0, 0, 1, 0},
    {std::nullopt, "findymail", "email_validation", "Verifies one email address and says whether it is deliverable.", 0,
     1, 1, 0},
    {std::nullopt, "findymail", "phone_finder", "Finds a person's phone number from their LinkedIn profile URL.", 0, 2,
     1, 0},
    {std::nullopt, "findymail", "reverse_email_lookup",
     "Finds the person and LinkedIn profile behind an email address.", 1, 6, 1, 0},
    {std::nullopt, "findymail", "company_lookup", "Finds a company's name, domain and LinkedIn page from one of them.",
     1, 7, 1, 0},
    {std::nullopt, "findymail", "tech_lookup", "Lists the technologies a company's website uses.", 1, 8, 1, 0},
    {std::nullopt, "prospeo", "enrich_person", "Finds a person's work email and profile from their name and company.",
     0, 0, 1, 0},
    {std::nullopt, "prospeo", "enrich_person_linkedin",
     "Finds a person's work email and profile from their LinkedIn profile URL.", 0, 0, 1, 0},
    {std::nullopt, "prospeo", "enrich_person_email", "Finds the person and profile behind a work email.", 1, 6, 1, 0},
    {std::nullopt, "prospeo", "enrich_company", "Gets a company's profile from its website, name or LinkedIn page.", 1,
     7, 1, 0},
    {std::nullopt, "icypeas", "email_finder", "Finds a person's work email from their name and company domain or name.",
     0, 0, 1, 0},
    {std::nullopt, "icypeas", "email_validation", "Verifies one email address.", 0, 1, 1, 0},
    {std::nullopt, "icypeas", "reverse_email_lookup", "Finds the LinkedIn profile behind an email address.", 1, 6, 1,
     0},
    {std::nullopt, "serper", "search", "Imports Google web results page by page.", 1, 2, 1, 1},
    {std::nullopt, "serper", "maps", "Imports Google Maps places page by page.", 1, 3, 1, 1},
    {std::nullopt, "serper", "reviews", "Imports the Google reviews of one place, page by page.", 1, 4, 1, 1},
    {10, "serper", "search_row", "Searches Google for each row and keeps the top results.", 1, 2, 1, 1},
    {10, "serper", "maps_row", "Searches Google Maps for each row and keeps the top places.", 1, 3, 1, 1},
    {20, "serper", "reviews_row", "Reads up to 20 Google reviews of each row's place.", 1, 4, 1, 1},
    {50, "blitz", "find_people",
     "Searches people by job title, function, level, location, education and their company; each result is one person.",
     1, 0, 1, 1},
    {std::nullopt, "blitz", "find_work_email", "Find a work email from a LinkedIn profile URL.", 0, 0, 1, 0},
    {50, "blitz", "company_search",
     "Searches companies by name, industry, keywords, size, revenue, funding and headquarters; each result is one company.",
     1, 1, 1, 1},
    {std::nullopt, "blitz", "find_phone", "Find a mobile or direct phone number from a LinkedIn profile URL.", 0, 2, 1,
     0},
    {std::nullopt, "blitz", "person_enrichment",
     "Get a person's full profile and career history from a LinkedIn profile URL.", 1, 6, 1, 0},
    {std::nullopt, "blitz", "company_enrichment", "Get a full company profile from a company LinkedIn URL.", 1, 7, 1,
     0},
    {100, "leadocean", "find_leads", "Searches people by title, seniority, location and company; 100 rows a page.", 1,
     0, 1, 1},
    {100, "leadocean", "find_companies", "Searches companies by industry, size and location; 100 rows a page.", 1, 1, 1,
     1},
    {std::nullopt, "leadocean", "get_lead", "Gets a person's profile from their LinkedIn profile URL.", 1, 6, 1, 0},
    {std::nullopt, "leadocean", "get_company", "Gets a company's profile from its domain.", 1, 7, 1, 0},
    {std::nullopt, "leadocean", "lookup_personal_email",
     "Finds a person's personal email from their LinkedIn profile URL.", 1, 6, 1, 0},
    {std::nullopt, "leadocean", "lookup_phone", "Finds a person's phone number from their LinkedIn profile URL.", 0, 2,
     1, 0},
    {std::nullopt, "leadocean", "reverse_lookup", "Finds the person behind an email address.", 1, 6, 1, 0},
    {std::nullopt, "theirstack", "find_jobs", "Imports job posts by title, country, age and company.", 1, 5, 1, 1},
    {std::nullopt, "theirstack", "find_companies", "Imports companies by the technologies they use and their size.", 1,
     1, 1, 1},
    {std::nullopt, "theirstack", "company_technographics", "Lists the technologies a company uses, from its job posts.",
     1, 8, 1, 0},
    {150, "apify", "maps_search",
     "Runs the Google Maps places crawler for up to three search terms and imports the places.", 1, 3, 1, 1},
    {std::nullopt, "apify", "website_contacts",
     "Crawls a company website and collects its emails, phone numbers and social profiles.", 1, 7, 1, 0},
    {std::nullopt, "apify", "linkedin_profile", "Reads one LinkedIn profile with the profile scraper.", 1, 6, 1, 0},
    {std::nullopt, "datagma", "enrich_person",
     "Gets a person's profile and work history from their email or LinkedIn profile URL.", 1, 6, 1, 0},
    {std::nullopt, "datagma", "enrich_company", "Gets a company's profile from its domain or name.", 1, 7, 1, 0},
    {std::nullopt, "datagma", "phone_finder",
     "Finds a person's mobile number from their LinkedIn profile URL or email.", 0, 2, 1, 0},
    {std::nullopt, "zenrows", "scrape", "Fetches one page and keeps its title and visible text.", 1, 12, 1, 0},
    {std::nullopt, "zenrows", "extract_css",
     "Fetches one page and returns the values its CSS selectors or XPath expressions match.", 1, 12, 1, 0},
    {std::nullopt, "zenrows", "page_data",
     "Fetches one page and lists its emails, phone numbers, links and other data types.", 1, 12, 1, 0},
    {100, "aiark", "search_people",
     "Searches people by contact and account filters; at most 100 rows a page and 10,000 rows per search.", 1, 0, 1, 1},
    {100, "aiark", "search_companies",
     "Searches companies by account filters or lookalike domains; at most 100 rows a page and 10,000 rows per search.",
     1, 1, 1, 1},
    {std::nullopt, "aiark", "export_person", "Gets a person's full profile from their LinkedIn profile URL.", 1, 6, 1,
     0},
    {std::nullopt, "aiark", "mobile_phone_finder", "Finds a person's mobile number from their LinkedIn profile URL.", 0,
     2, 1, 0},
    {std::nullopt, "adyntel", "meta_ads", "Lists the ads a company runs on Facebook and Instagram.", 1, 8, 1, 0},
    {std::nullopt, "adyntel", "google_ads", "Lists the ads a company runs on Google.", 1, 8, 1, 0},
    {std::nullopt, "adyntel", "linkedin_ads", "Lists the ads a company runs on LinkedIn.", 1, 8, 1, 0},
    {std::nullopt, "adyntel", "tiktok_ads", "Lists the ads a company runs on TikTok.", 1, 8, 1, 0},
    {std::nullopt, "adyntel", "domain_keywords", "Lists the search keywords a company's domain ranks and bids for.", 1,
     8, 1, 0},
    {std::nullopt, "korvell", "send_row", "Writes this row, or chosen fields of it, as a row of another table.", 1, 19,
     1, 2},
    {std::nullopt, "korvell", "send_list",
     "Writes each item of a JSON list in this row as its own row of another table.", 1, 19, 1, 2},
    {std::nullopt, "korvell", "find_rows", "Finds the rows of another table whose field matches this row's value.", 1,
     19, 1, 0},
    {std::nullopt, "emailbison", "campaign_create", "Creates an empty outbound campaign.", 1, 15, 0, 2},
    {std::nullopt, "emailbison", "campaign_update",
     "Changes a campaign's settings: plain text, open tracking and daily limits.", 1, 15, 1, 2},
    {std::nullopt, "emailbison", "campaign_list", "Lists the campaigns of the workspace, page by page.", 1, 15, 1, 1},
    {std::nullopt, "emailbison", "campaign_get", "Gets one campaign with its settings and counts.", 1, 15, 1, 0},
    {std::nullopt, "emailbison", "lead_list", "Lists the leads of the workspace, page by page.", 1, 16, 1, 1},
    {std::nullopt, "emailbison", "lead_get", "Gets one lead with its custom variables and campaign states.", 1, 16, 1,
     0},
    {std::nullopt, "emailbison", "sender_list", "Lists the sender email accounts of the workspace, page by page.", 1,
     18, 1, 1},
    {std::nullopt, "emailbison", "sender_get", "Gets one sender email account with its limits and warm-up state.", 1,
     18, 1, 0},
    {std::nullopt, "emailbison", "reply_list", "Lists the replies of the workspace, page by page.", 1, 17, 1, 1},
    {std::nullopt, "emailbison", "reply_thread", "Gets the whole conversation of a reply.", 1, 17, 1, 0},
    {std::nullopt, "emailbison", "tags_list", "Lists the tags of the workspace.", 1, 18, 1, 1},
    {std::nullopt, "emailbison", "custom_variables_list", "Lists the custom variables of the workspace, page by page.",
     1, 18, 1, 1},
    {std::nullopt, "emailbison", "reply_template_list", "Lists the reply templates of the workspace, page by page.", 1,
     17, 1, 1},
    {std::nullopt, "emailbison", "custom_variables_create", "Creates a custom variable that leads and copy can use.", 1,
     18, 0, 2},
    {std::nullopt, "emailbison", "lead_create",
     "Creates a lead, or updates the lead with the same email, and writes its id.", 1, 16, 0, 2},
    {std::nullopt, "emailbison", "lead_update", "Updates a lead with this row's values.", 1, 16, 1, 2},
    {std::nullopt, "emailbison", "lead_enroll", "Adds up to 100 leads to a campaign.", 1, 16, 1, 2},
    {std::nullopt, "emailbison", "lead_add_to_campaign", "Adds this row's lead to a campaign.", 1, 16, 1, 2},
    {std::nullopt, "emailbison", "campaign_pause", "Pauses a campaign.", 1, 15, 1, 2},
    {std::nullopt, "emailbison", "campaign_resume", "Launches or resumes a campaign.", 1, 15, 1, 2},
    {std::nullopt, "emailbison", "campaign_schedule_create", "Sets when a campaign sends: days, hours and time zone.",
     1, 15, 0, 2},
    {std::nullopt, "emailbison", "sender_attach", "Adds sender email accounts to a campaign.", 1, 18, 1, 2},
    {std::nullopt, "emailbison", "sender_remove", "Removes sender email accounts from an EmailBison campaign.", 1, 18,
     1, 3},
    {std::nullopt, "emailbison", "sequence_create",
     "Writes a campaign's whole sequence, every step and variant, in one call.", 1, 15, 0, 2},
    {std::nullopt, "emailbison", "sequence_update", "Rewrites a sequence; every step must be listed with its id.", 1,
     15, 1, 2},
    {std::nullopt, "emailbison", "reply_send", "Sends a new email from a sender account.", 1, 17, 0, 2},
    {std::nullopt, "emailbison", "reply_compose", "Answers a reply in its thread.", 1, 17, 0, 2},
    {std::nullopt, "emailbison", "reply_forward", "Forwards a reply to other recipients.", 1, 17, 0, 2},
    {std::nullopt, "emailbison", "mark_read", "Marks a reply as read.", 1, 17, 1, 2},
    {std::nullopt, "emailbison", "mark_unread", "Marks a reply as unread.", 1, 17, 1, 2},
    {std::nullopt, "emailbison", "mark_interested", "Marks a reply as interested.", 1, 17, 1, 2},
    {std::nullopt, "emailbison", "mark_not_interested", "Marks a reply as not interested.", 1, 17, 1, 2},
    {std::nullopt, "anthropic", "generate", "Writes text for each row from a prompt.", 1, 9, 1, 0},
    {std::nullopt, "anthropic", "extract", "Extracts fields that follow a JSON Schema from each row's prompt.", 1, 10,
     1, 0},
    {std::nullopt, "openai", "generate", "Writes text for each row from a prompt.", 1, 9, 1, 0},
    {std::nullopt, "openai", "extract", "Extracts fields that follow a JSON Schema from each row's prompt.", 1, 10, 1,
     0},
    {10, "parallel", "search", "Runs one web search for each row and keeps the best pages with excerpts.", 1, 11, 1, 1},
    {std::nullopt, "spider", "scrape", "Fetches and renders one public web page and returns its content.", 1, 12, 1, 0},
    {std::nullopt, "instantly", "verify_email", "Verifies one email address with Instantly's verifier.", 0, 1, 1, 0},
    {std::nullopt, "instantly", "lead_find", "Finds leads of the workspace by search text, campaign, list or ids.", 1,
     16, 1, 1},
    {std::nullopt, "instantly", "lead_add_to_campaign", "Adds this row as a lead of a campaign or a lead list.", 1, 16,
     0, 2},
    {std::nullopt, "instantly", "leads_bulk_add", "Adds up to 1000 leads to a campaign or a lead list in one call.", 1,
     16, 0, 2},
    {std::nullopt, "instantly", "lead_update", "Updates a lead with this row's values.", 1, 16, 1, 2},
    {std::nullopt, "instantly", "campaign_list", "Lists the campaigns of the workspace, page by page.", 1, 15, 1, 1},
    {std::nullopt, "instantly", "campaign_create",
     "Creates a campaign with its settings, schedule, sending accounts and sequence in one call.", 1, 15, 0, 2},
    {std::nullopt, "instantly", "campaign_activate", "Starts or resumes a campaign.", 1, 15, 1, 2},
    {std::nullopt, "instantly", "campaign_pause", "Pauses a campaign.", 1, 15, 1, 2},
    {std::nullopt, "instantly", "lead_lists_list", "Lists the lead lists of the workspace, page by page.", 1, 16, 1, 1},
    {std::nullopt, "instantly", "tag_list", "Lists the custom tags of the workspace, page by page.", 1, 18, 1, 1},
    {std::nullopt, "smartlead", "lead_lookup", "Finds a lead by email address across all campaigns.", 1, 16, 1, 0},
    {100, "smartlead", "lead_status_in_campaign",
     "Lists the leads of a campaign with their status, filtered and page by page.", 1, 16, 1, 1},
    {std::nullopt, "smartlead", "campaign_list", "Lists the campaigns of the account, or of one client.", 1, 15, 1, 1},
    {std::nullopt, "smartlead", "campaign_create", "Creates an empty campaign, for a client on white-label accounts.",
     1, 15, 0, 2},
    {std::nullopt, "smartlead", "campaign_set_status", "Starts or pauses a campaign.", 1, 15, 1, 2},
    {std::nullopt, "smartlead", "leads_add_to_campaign", "Adds up to 400 leads to a campaign in one call.", 1, 16, 0,
     2},
    {std::nullopt, "smartlead", "lead_add_to_campaign", "Adds this row as a lead of a campaign.", 1, 16, 0, 2},
    {std::nullopt, "smartlead", "lead_update", "Updates a lead of a campaign with this row's values.", 1, 16, 1, 2},
    {std::nullopt, "smartlead", "lead_update_category", "Sets or clears the category of a lead, and can pause it.", 1,
     16, 1, 2},
    {std::nullopt, "smartlead", "lead_remove", "Removes a lead from a campaign.", 1, 16, 1, 3},
    {std::nullopt, "smartlead", "client_list", "Lists the clients of a white-label account.", 1, 18, 1, 1},
    {std::nullopt, "smartlead", "lead_category_list", "Lists the lead categories of the account.", 1, 16, 1, 1},
    {std::nullopt, "exa", "answer", "Answers a question from a live web search, with the source addresses as evidence.",
     1, 11, 1, 0},
    {std::nullopt, "exa", "contents",
     "Reads one web page as clean text, with an optional summary and its linked subpages.", 1, 12, 1, 0},
    {100, "exa", "search", "Imports one page of web search results as rows.", 1, 2, 1, 1},
    {std::nullopt, "custom_http", "request",
     "Calls the HTTPS API the user configured for this column with their own key.", 1, 19, 0, 2},
    {50, "korvell", "people_search", "Searches people by filter objects, one person per result.", 1, 0, 1, 1},
    {50, "korvell", "company_search", "Searches companies by filter objects, one company per result.", 1, 1, 1, 1},
    {std::nullopt, "korvell", "find_work_email", "Find a work email from a LinkedIn profile URL.", 0, 0, 1, 0},
    {std::nullopt, "korvell", "find_phone", "Find a mobile or direct phone number from a LinkedIn profile URL.", 0, 2,
     1, 0},
    {std::nullopt, "korvell", "person_enrichment",
     "Get a person's full profile and career history from a LinkedIn profile URL.", 1, 6, 1, 0},
    {std::nullopt, "korvell", "company_enrichment", "Get a full company profile from a company LinkedIn URL.", 1, 7, 1,
     0},
}};

constexpr std::string_view kEmailBisonGuide = R"(# EmailBison

Object model: campaigns hold a sequence of steps, sender mailboxes and leads; replies arrive per lead.

## Roles
- campaign.create: campaign_create (type outbound)
- campaign.settings: campaign_update (plain text, open tracking, daily limits)
- campaign.schedule: campaign_schedule_create (day booleans, HH:MM times, a time zone from EmailBison's list)
- campaign.mailboxes: sender_list to resolve names to ids, then sender_attach
- sequence.write: sequence_create, all steps and variants in one call; every step needs subject, body, order and a wait of at least 1 day; a variant is a step marked as variant naming its base step
- sequence.read: n/a (an existing sequence is not edited)
- variable.create: custom_variables_list first, then custom_variables_create only for the missing ones
- lead.push: two enrichment columns: lead_create (writes the lead id), then lead_add_to_campaign with the campaign id fixed; custom variables are mapped as "custom_variables." followed by the name
- campaign.launch: campaign_resume; campaign_pause pauses

## Copy syntax
Variables are upper case in single braces, {FIRST_NAME}, and must exist: built in, listed by custom_variables_list in the same chat, or created. A list that reports "complete: false" leaves unlisted variables unverified; ask the person to confirm them. Spintax uses the same braces with pipes, {Hi|Hello}: the pipe alone tells spintax from a variable. Double braces are another vendor's syntax and are refused.

## Pitfalls
- A variable that is not upper case, or not known, is sent as literal text.
- A sequence step without a wait of at least one day is refused.
)";

constexpr std::string_view kInstantlyGuide = R"(# Instantly

Object model: a campaign carries its settings, schedule, mailboxes and sequence; leads belong to a campaign or a lead list.

## Roles
- campaign.create: campaign_create, which also carries settings, schedule, mailboxes and sequence in one call
- campaign.settings: on campaign_create
- campaign.schedule: on campaign_create
- campaign.mailboxes: on campaign_create
- sequence.write: on campaign_create
- sequence.read: n/a
- variable.create: n/a (custom variables are per lead)
- lead.push: lead_add_to_campaign, or leads_bulk_add for up to 1000 leads in one call
- campaign.launch: campaign_activate; campaign_pause pauses

## Copy syntax
Variables are case-sensitive in double braces, {{firstName}}, with an optional fallback after a pipe, {{firstName|there}}. Spintax needs the RANDOM keyword: {{RANDOM|Hi|Hello}}. Single braces are another vendor's syntax.

## Pitfalls
- Spintax without RANDOM is sent as a variable that never fills.
- More than 1000 leads in one bulk call are refused.
)";

constexpr std::string_view kSmartleadGuide = R"(# Smartlead

Object model: campaigns hold leads; white-label accounts group campaigns by client.

## Roles
- campaign.create: campaign_create (a name, and a client on white-label accounts; client_list lists them)
- campaign.settings: n/a (set by the user at Smartlead)
- campaign.schedule: n/a
- campaign.mailboxes: n/a
- sequence.write: n/a
- sequence.read: n/a
- variable.create: n/a (custom fields are per lead)
- lead.push: lead_add_to_campaign, or leads_add_to_campaign for up to 400 leads in one call
- campaign.launch: campaign_set_status with "START"; "PAUSED" pauses

## Copy syntax
Variables are in double braces, {{first_name}}. Spintax uses single braces with pipes, {Hi|Hello}.

## Pitfalls
- More than 400 leads in one bulk call are refused.
)";

constexpr std::array<std::string_view, 7> kEmailBisonVariables = {"FIRST_NAME", "LAST_NAME", "EMAIL",           "TITLE",
                                                                  "COMPANY",    "NOTES",     "SENDER_FULL_NAME"};

constexpr std::array<OutreachCopyProfile, 3> kCopyProfiles = {{
    {std::nullopt, "{", "}", "{", "}", "|", std::nullopt, true, "emailbison", kEmailBisonGuide, "custom_variables_list",
     "custom_variables_create", kEmailBisonVariables, 0, 0},
    {1000,
     "{{",
     "}}",
     "{{RANDOM",
     "}}",
     "|",
     '|',
     false,
     "instantly",
     kInstantlyGuide,
     std::nullopt,
     std::nullopt,
     {},
     1,
     1},
    {400,
     "{{",
     "}}",
     "{",
     "}",
     "|",
     std::nullopt,
     false,
     "smartlead",
     kSmartleadGuide,
     std::nullopt,
     std::nullopt,
     {},
     2,
     2},
}};

constexpr std::array<WaterfallInput, 5> kEmailFinderInputs = {{{"first_name", "First name", true},
                                                               {"last_name", "Last name", true},
                                                               {"domain", "Domain", true},
                                                               {"full_name", "Full name", false},
                                                               {"linkedin_url", "LinkedIn URL", false}}};
constexpr std::array<WaterfallStep, 4> kEmailFinderSteps = {{{"blitz", "find_work_email"},
                                                             {"icypeas", "email_finder"},
                                                             {"findymail", "email_finder"},
                                                             {"prospeo", "enrich_person"}}};
constexpr std::array<OutcomeClass, 2> kValidOrCatchAll = {OutcomeClass::Valid, OutcomeClass::CatchAll};
constexpr std::array<OutcomeClass, 1> kValid = {OutcomeClass::Valid};
constexpr std::array<OutcomeClass, 2> kValidOrInvalid = {OutcomeClass::Valid, OutcomeClass::Invalid};

constexpr std::array<WaterfallInput, 2> kPhoneInputs = {
    {{"linkedin_url", "LinkedIn URL", false}, {"work_email", "Work email", false}}};
constexpr std::array<WaterfallStep, 3> kPhoneSteps = {
    {{"leadmagic", "mobile_finder"}, {"findymail", "phone_finder"}, {"blitz", "find_phone"}}};

constexpr std::array<WaterfallInput, 1> kValidationInputs = {{{"email", "Email", true}}};
constexpr std::array<WaterfallStep, 5> kValidationSteps = {{{"leadmagic", "email_validation"},
                                                            {"bounceban", "email_validation"},
                                                            {"reoon", "email_validation"},
                                                            {"findymail", "email_validation"},
                                                            {"icypeas", "email_validation"}}};

constexpr std::array<WaterfallTemplate, 3> kTemplates = {{
    {kEmailFinderInputs, kEmailFinderSteps, kValidOrCatchAll, kValid, "Only accept valid emails",
     ResultCapability::EmailFinder},
    {kPhoneInputs, kPhoneSteps, kValid, {}, std::nullopt, ResultCapability::PhoneFinder},
    {kValidationInputs, kValidationSteps, kValidOrInvalid, {}, std::nullopt, ResultCapability::EmailValidation},
}};

constexpr std::array<StepInputBinding, 1> kPersonUrl = {{{"person_linkedin_url", "linkedin_url", true}}};
constexpr std::array<StepInputBinding, 2> kLeadMagicMobile = {
    {{"profile_url", "linkedin_url", false}, {"work_email", "work_email", false}}};
constexpr std::array<StepInputBinding, 1> kLinkedinUrl = {{{"linkedin_url", "linkedin_url", true}}};
constexpr std::array<StepInputBinding, 2> kDatagmaPhone = {
    {{"profile_url", "linkedin_url", false}, {"email", "work_email", false}}};
constexpr std::array<StepInputBinding, 1> kAiArkPhone = {{{"linkedin", "linkedin_url", true}}};
constexpr std::array<StepInputBinding, 1> kEmail = {{{"email", "email", true}}};
constexpr std::array<StepInputBinding, 2> kFindymailFinder = {
    {{"name", "full_name", true}, {"domain", "domain", true}}};
constexpr std::array<StepInputBinding, 3> kIcypeasFinder = {
    {{"firstname", "first_name", true}, {"lastname", "last_name", true}, {"domain_or_company", "domain", true}}};
constexpr std::array<StepInputBinding, 3> kLeadMagicFinder = {
    {{"first_name", "first_name", true}, {"last_name", "last_name", true}, {"domain", "domain", true}}};
constexpr std::array<StepInputBinding, 1> kProfileUrl = {{{"profile_url", "linkedin_url", true}}};
constexpr std::array<StepInputBinding, 3> kProspeoPerson = {
    {{"first_name", "first_name", true}, {"last_name", "last_name", true}, {"company_website", "domain", true}}};

constexpr std::array<WaterfallStepBinding, 19> kStepBindings = {{
    {"blitz", "find_work_email", kPersonUrl},
    {"blitz", "find_phone", kPersonUrl},
    {"leadmagic", "mobile_finder", kLeadMagicMobile},
    {"findymail", "phone_finder", kLinkedinUrl},
    {"datagma", "phone_finder", kDatagmaPhone},
    {"aiark", "mobile_phone_finder", kAiArkPhone},
    {"leadmagic", "email_validation", kEmail},
    {"bounceban", "email_validation", kEmail},
    {"reoon", "email_validation", kEmail},
    {"millionverifier", "email_validation", kEmail},
    {"findymail", "email_validation", kEmail},
    {"icypeas", "email_validation", kEmail},
    {"findymail", "email_finder", kFindymailFinder},
    {"findymail", "email_finder_linkedin", kLinkedinUrl},
    {"icypeas", "email_finder", kIcypeasFinder},
    {"leadmagic", "email_finder", kLeadMagicFinder},
    {"leadmagic", "email_from_profile", kProfileUrl},
    {"prospeo", "enrich_person", kProspeoPerson},
    {"prospeo", "enrich_person_linkedin", kLinkedinUrl},
}};

}  // namespace

std::span<const MethodIndexEntry> method_index() { return kMethodIndex; }
std::span<const OutreachCopyProfile> outreach_copy_profiles() { return kCopyProfiles; }
std::span<const WaterfallTemplate> waterfall_templates() { return kTemplates; }
std::span<const WaterfallStepBinding> waterfall_step_bindings() { return kStepBindings; }

const MethodIndexEntry* find_method_index_entry(std::string_view provider_id, std::string_view method_id) {
  const auto found = std::find_if(kMethodIndex.begin(), kMethodIndex.end(), [&](const MethodIndexEntry& e) {
    return e.provider_id == provider_id && e.method_id == method_id;
  });
  return found == kMethodIndex.end() ? nullptr : &*found;
}

const OutreachCopyProfile* find_outreach_copy_profile(std::string_view provider_id) {
  const auto found = std::find_if(kCopyProfiles.begin(), kCopyProfiles.end(),
                                  [&](const OutreachCopyProfile& p) { return p.provider_id == provider_id; });
  return found == kCopyProfiles.end() ? nullptr : &*found;
}

const WaterfallTemplate* find_waterfall_template(connector_kit::ResultCapability capability) {
  const auto found = std::find_if(kTemplates.begin(), kTemplates.end(),
                                  [&](const WaterfallTemplate& t) { return t.capability == capability; });
  return found == kTemplates.end() ? nullptr : &*found;
}

const WaterfallStepBinding* find_waterfall_step_binding(std::string_view provider_id, std::string_view method_id) {
  const auto found = std::find_if(kStepBindings.begin(), kStepBindings.end(), [&](const WaterfallStepBinding& b) {
    return b.provider_id == provider_id && b.method_id == method_id;
  });
  return found == kStepBindings.end() ? nullptr : &*found;
}

}  // namespace korvell::connectors
