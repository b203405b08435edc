#include "connector_kit/waterfall_capabilities.hpp"

#include <array>

namespace korvell::connector_kit {

namespace {

using O = OutcomeClass;
using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::array<WaterfallInputSpec, 5> kFinderInputs = {{
    {"first_name", "First name", 1},
    {"last_name", "Last name", 1},
    {"domain", "Domain", 1},
    {"full_name", "Full name", 0},
    {"linkedin_url", "LinkedIn URL", 0},
}};
constexpr std::array<Pair, 4> kFinderSteps = {{
    {"blitz", "find_work_email"},
    {"icypeas", "email_finder"},
    {"findymail", "email_finder"},
    {"prospeo", "enrich_person"},
}};
constexpr std::array kFinderDefault = {O::Valid, O::CatchAll};
constexpr std::array kFinderStrict = {O::Valid};

constexpr std::array<WaterfallInputSpec, 2> kPhoneInputs = {{
    {"linkedin_url", "LinkedIn URL", 0},
    {"work_email", "Work email", 0},
}};
constexpr std::array<Pair, 3> kPhoneSteps = {{
    {"leadmagic", "mobile_finder"},
    {"findymail", "phone_finder"},
    {"blitz", "find_phone"},
}};
constexpr std::array kPhoneDefault = {O::Valid};

constexpr std::array<WaterfallInputSpec, 1> kValidationInputs = {{{"email", "Email", 1}}};
constexpr std::array<Pair, 5> kValidationSteps = {{
    {"leadmagic", "email_validation"},
    {"bounceban", "email_validation"},
    {"reoon", "email_validation"},
    {"findymail", "email_validation"},
    {"icypeas", "email_validation"},
}};
constexpr std::array kValidationDefault = {O::Valid, O::Invalid};

const std::array<WaterfallCapabilityEntry, 3> kCapabilities = {{
    {ResultCapability::EmailFinder, kFinderInputs, kFinderSteps, kFinderDefault,
     std::span<const OutcomeClass>(kFinderStrict), "Only accept valid emails"},
    {ResultCapability::PhoneFinder, kPhoneInputs, kPhoneSteps, kPhoneDefault, std::nullopt, std::nullopt},
    {ResultCapability::EmailValidation, kValidationInputs, kValidationSteps, kValidationDefault, std::nullopt,
     std::nullopt},
}};

using M = WaterfallInputMapping;
constexpr std::array<M, 1> kLinkedinRequired = {{{"person_linkedin_url", "linkedin_url", true}}};
constexpr std::array<M, 2> kLeadmagicMobile = {
    {{"profile_url", "linkedin_url", false}, {"work_email", "work_email", false}}};
constexpr std::array<M, 1> kFindymailPhone = {{{"linkedin_url", "linkedin_url", true}}};
constexpr std::array<M, 2> kDatagmaPhone = {{{"profile_url", "linkedin_url", false}, {"email", "work_email", false}}};
constexpr std::array<M, 1> kAiarkPhone = {{{"linkedin", "linkedin_url", true}}};
constexpr std::array<M, 1> kEmailRequired = {{{"email", "email", true}}};
constexpr std::array<M, 2> kFindymailFinder = {{{"name", "full_name", true}, {"domain", "domain", true}}};
constexpr std::array<M, 1> kLinkedinUrlRequired = {{{"linkedin_url", "linkedin_url", true}}};
constexpr std::array<M, 3> kIcypeasFinder = {
    {{"firstname", "first_name", true}, {"lastname", "last_name", true}, {"domain_or_company", "domain", true}}};
constexpr std::array<M, 3> kLeadmagicFinder = {
    {{"first_name", "first_name", true}, {"last_name", "last_name", true}, {"domain", "domain", true}}};
constexpr std::array<M, 1> kProfileUrlRequired = {{{"profile_url", "linkedin_url", true}}};
constexpr std::array<M, 3> kProspeoPerson = {
    {{"first_name", "first_name", true}, {"last_name", "last_name", true}, {"company_website", "domain", true}}};

const std::array<WaterfallMethodEntry, 19> kMethods = {{
    {"blitz", "find_work_email", kLinkedinRequired},
    {"blitz", "find_phone", kLinkedinRequired},
    {"leadmagic", "mobile_finder", kLeadmagicMobile},
    {"findymail", "phone_finder", kFindymailPhone},
    {"datagma", "phone_finder", kDatagmaPhone},
    {"aiark", "mobile_phone_finder", kAiarkPhone},
    {"leadmagic", "email_validation", kEmailRequired},
    {"bounceban", "email_validation", kEmailRequired},
    {"reoon", "email_validation", kEmailRequired},
    {"millionverifier", "email_validation", kEmailRequired},
    {"findymail", "email_validation", kEmailRequired},
    {"icypeas", "email_validation", kEmailRequired},
    {"findymail", "email_finder", kFindymailFinder},
    {"findymail", "email_finder_linkedin", kLinkedinUrlRequired},
    {"icypeas", "email_finder", kIcypeasFinder},
    {"leadmagic", "email_finder", kLeadmagicFinder},
    {"leadmagic", "email_from_profile", kProfileUrlRequired},
    {"prospeo", "enrich_person", kProspeoPerson},
    {"prospeo", "enrich_person_linkedin", kLinkedinUrlRequired},
}};

}  // namespace

std::span<const WaterfallCapabilityEntry> waterfall_capability_table() { return kCapabilities; }
std::span<const WaterfallMethodEntry> waterfall_method_table() { return kMethods; }

const WaterfallCapabilityEntry* find_waterfall_capability(ResultCapability capability) {
  for (const auto& entry : kCapabilities) {
    if (entry.capability == capability) return &entry;
  }
  return nullptr;
}

const WaterfallMethodEntry* find_waterfall_method(std::string_view provider_id, std::string_view method_id) {
  for (const auto& entry : kMethods) {
    if (entry.provider_id == provider_id && entry.method_id == method_id) return &entry;
  }
  return nullptr;
}

std::string_view capability_label(ResultCapability capability) {
  switch (capability) {
    case ResultCapability::EmailFinder:
      return "Email Finder";
    case ResultCapability::EmailValidation:
      return "Email Validation";
    case ResultCapability::PhoneFinder:
      return "Phone Finder";
    case ResultCapability::Record:
      return "Record";
    case ResultCapability::Action:
      return "Action";
    case ResultCapability::ListImport:
      return "List import";
  }
  return "";
}

}  // namespace korvell::connector_kit
