#include "connectors/declaration/vocabulary.hpp"

#include <array>
#include <vector>

namespace korvell::connectors {

namespace {

constexpr std::array<std::string_view, 3> kTier = {"community", "vendor_verified", "official"};
constexpr std::array<std::string_view, 2> kResend = {"never", "until_received"};
constexpr std::array<std::string_view, 4> kCredential = {"api_key", "instance_url_token", "instance_url_key_secret",
                                                         "fields"};
constexpr std::array<std::string_view, 4> kMethodKind = {"row_enrich", "row_action", "list_import", "provider_action"};
constexpr std::array<std::string_view, 5> kVerb = {"GET", "POST", "PUT", "PATCH", "DELETE"};
constexpr std::array<std::string_view, 4> kPagination = {"none", "cursor", "page", "offset"};
constexpr std::array<std::string_view, 3> kWirePlace = {"body", "query", "path"};
constexpr std::array<std::string_view, 12> kInputType = {"string",  "email",  "domain",   "url",
                                                         "integer", "number", "boolean",  "enum",
                                                         "array",   "object", "template", "output_schema"};
constexpr std::array<std::string_view, 3> kAccepts = {"field_or_value", "value_only", "template"};

template <typename E, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, E v) {
  return names[static_cast<std::size_t>(v)];
}

// The kit owns these vocabularies; their words are gathered once, in order.
std::vector<std::string_view> gather_answer_classes() {
  std::vector<std::string_view> out;
  for (AnswerClass c : connector_kit::all_outcome_classes()) out.push_back(connector_kit::outcome_class_name(c));
  return out;
}

std::vector<std::string_view> gather_capabilities() {
  std::vector<std::string_view> out;
  for (auto c = static_cast<std::uint8_t>(ResultCapability::EmailFinder);
       c <= static_cast<std::uint8_t>(ResultCapability::ListImport); ++c) {
    out.push_back(connector_kit::result_capability_name(static_cast<ResultCapability>(c)));
  }
  return out;
}

std::vector<std::string_view> gather_error_classes() {
  std::vector<std::string_view> out;
  for (auto c = static_cast<std::uint8_t>(ProviderErrorClass::AuthFailed);
       c <= static_cast<std::uint8_t>(ProviderErrorClass::Internal); ++c) {
    out.push_back(connector_kit::provider_error_wire_word(static_cast<ProviderErrorClass>(c)));
  }
  return out;
}

}  // namespace

std::span<const std::string_view> tier_words() { return kTier; }
std::span<const std::string_view> resend_words() { return kResend; }
std::span<const std::string_view> credential_words() { return kCredential; }
std::span<const std::string_view> method_kind_words() { return kMethodKind; }
std::span<const std::string_view> verb_words() { return kVerb; }
std::span<const std::string_view> pagination_words() { return kPagination; }
std::span<const std::string_view> wire_place_words() { return kWirePlace; }
std::span<const std::string_view> input_type_words() { return kInputType; }
std::span<const std::string_view> accepts_words() { return kAccepts; }

std::span<const std::string_view> answer_class_words() {
  static const std::vector<std::string_view> words = gather_answer_classes();
  return words;
}

std::span<const std::string_view> capability_words() {
  static const std::vector<std::string_view> words = gather_capabilities();
  return words;
}

std::span<const std::string_view> provider_error_class_words() {
  static const std::vector<std::string_view> words = gather_error_classes();
  return words;
}

std::string_view word_of(Tier v) { return name_in(kTier, v); }
std::string_view word_of(Resend v) { return name_in(kResend, v); }
std::string_view word_of(CredentialKind v) {
  switch (v) {
    case CredentialKind::ApiKey:
      return kCredential[0];
    case CredentialKind::InstanceUrlToken:
      return kCredential[1];
    case CredentialKind::InstanceUrlKeySecret:
      return kCredential[2];
    case CredentialKind::Fields:
      return kCredential[3];
    case CredentialKind::BuiltIn:
      break;
  }
  return "built_in";
}

CredentialKind credential_of_word(std::size_t index) {
  constexpr std::array<CredentialKind, 4> kKinds = {CredentialKind::ApiKey, CredentialKind::InstanceUrlToken,
                                                    CredentialKind::InstanceUrlKeySecret, CredentialKind::Fields};
  return kKinds[index];
}
std::string_view word_of(MethodKind v) { return name_in(kMethodKind, v); }
std::string_view word_of(HttpVerb v) { return name_in(kVerb, v); }
std::string_view word_of(Pagination v) { return name_in(kPagination, v); }
std::string_view word_of(WirePlace v) { return name_in(kWirePlace, v); }
std::string_view word_of(InputType v) { return name_in(kInputType, v); }
std::string_view word_of(Accepts v) { return name_in(kAccepts, v); }

bool is_vendor_error_class(ProviderErrorClass c) {
  return static_cast<std::uint8_t>(c) <= static_cast<std::uint8_t>(ProviderErrorClass::ProviderError);
}

}  // namespace korvell::connectors
