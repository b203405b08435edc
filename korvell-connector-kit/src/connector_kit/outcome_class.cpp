#include "connector_kit/outcome_class.hpp"

#include <array>

#include "model/enum_names.hpp"

namespace korvell::connector_kit {

namespace {

constexpr std::array<std::string_view, 13> kOutcomeNames = {
    "valid",   "catch_all", "unknown", "not_found", "invalid",        "error",   "found",
    "created", "updated",   "removed", "accepted",  "already_exists", "rejected"};

constexpr std::array<OutcomeClass, 13> kAllOutcomes = {
    OutcomeClass::Valid,   OutcomeClass::CatchAll, OutcomeClass::Unknown,  OutcomeClass::NotFound,
    OutcomeClass::Invalid, OutcomeClass::Error,    OutcomeClass::Found,    OutcomeClass::Created,
    OutcomeClass::Updated, OutcomeClass::Removed,  OutcomeClass::Accepted, OutcomeClass::AlreadyExists,
    OutcomeClass::Rejected};

constexpr std::array<std::string_view, 6> kCapabilityNames = {"email_finder", "email_validation", "phone_finder",
                                                              "record",       "action",           "list_import"};

}  // namespace

std::string_view outcome_class_name(OutcomeClass c) { return model::enum_name(kOutcomeNames, c); }

std::optional<OutcomeClass> parse_outcome_class(std::string_view name) {
  return model::enum_from_name<OutcomeClass>(kOutcomeNames, name);
}

std::span<const OutcomeClass> all_outcome_classes() { return kAllOutcomes; }

std::string_view result_capability_name(ResultCapability c) { return model::enum_name(kCapabilityNames, c); }

std::optional<ResultCapability> parse_result_capability(std::string_view name) {
  return model::enum_from_name<ResultCapability>(kCapabilityNames, name);
}

}  // namespace korvell::connector_kit
