// The two vocabularies of provider answers. OutcomeClass says what an answer
// means for a row; ResultCapability says what kind of answer a method's
// declared result gives. Both are stored by name (result cells, connector
// declarations, the class literals inside waterfall formula texts), so the
// names and their order are a stored format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvell::connector_kit {

enum class OutcomeClass : std::uint8_t {
  Valid,
  CatchAll,
  Unknown,
  NotFound,
  Invalid,
  Error,
  Found,
  Created,
  Updated,
  Removed,
  Accepted,
  AlreadyExists,
  Rejected,
};

enum class ResultCapability : std::uint8_t {
  EmailFinder,
  EmailValidation,
  PhoneFinder,
  Record,
  Action,
  ListImport,
};

// "valid" ... "rejected".
std::string_view outcome_class_name(OutcomeClass c);
// Exact, case-sensitive; any other text gives none.
std::optional<OutcomeClass> parse_outcome_class(std::string_view name);
// Every class in index order, valid first.
std::span<const OutcomeClass> all_outcome_classes();

// "email_finder" ... "list_import".
std::string_view result_capability_name(ResultCapability c);
std::optional<ResultCapability> parse_result_capability(std::string_view name);

}  // namespace korvell::connector_kit
