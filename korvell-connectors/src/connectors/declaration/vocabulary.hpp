// The words of the declaration format (format 2): each enumeration here is
// written in a file as one of its words, and the words' order is the order of
// the enumeration and of the lists that refusals name. Answer classes, result
// capabilities and provider error classes are the connector kit's.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "connector_kit/declared_connector.hpp"
#include "connector_kit/input_type.hpp"
#include "connector_kit/outcome_class.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/provider_error_class.hpp"

namespace korvell::connectors {

enum class Tier : std::uint8_t { Community, VendorVerified, Official };
enum class Resend : std::uint8_t { Never, UntilReceived };
// The kit's: the credential kind of a catalogue entry (a declaration never
// writes the built-in kind), the kind and verb of a method, its paging style.
using CredentialKind = connector_kit::CredentialShape;
using connector_kit::MethodKind;
using HttpVerb = connector_kit::ProviderHttpMethod;
using connector_kit::Pagination;
enum class WirePlace : std::uint8_t { Body, Query, Path };
using connector_kit::InputType;
enum class Accepts : std::uint8_t { FieldOrValue, ValueOnly, Template };

using AnswerClass = connector_kit::OutcomeClass;
using ResultCapability = connector_kit::ResultCapability;
using ProviderErrorClass = connector_kit::ProviderErrorClass;

// Every enumeration's words, in order.
std::span<const std::string_view> tier_words();
std::span<const std::string_view> resend_words();
std::span<const std::string_view> credential_words();
std::span<const std::string_view> method_kind_words();
std::span<const std::string_view> verb_words();
std::span<const std::string_view> pagination_words();
std::span<const std::string_view> wire_place_words();
std::span<const std::string_view> input_type_words();
std::span<const std::string_view> accepts_words();
std::span<const std::string_view> answer_class_words();
std::span<const std::string_view> capability_words();
std::span<const std::string_view> provider_error_class_words();

std::string_view word_of(Tier v);
std::string_view word_of(Resend v);
std::string_view word_of(CredentialKind v);
std::string_view word_of(MethodKind v);
std::string_view word_of(HttpVerb v);
std::string_view word_of(Pagination v);
std::string_view word_of(WirePlace v);
std::string_view word_of(InputType v);
std::string_view word_of(Accepts v);

// The credential kind written as the word at `index` of credential_words().
CredentialKind credential_of_word(std::size_t index);

// The seven classes that a provider's own answer can carry, the first values
// of ProviderErrorClass.
bool is_vendor_error_class(ProviderErrorClass c);

}  // namespace korvell::connectors
