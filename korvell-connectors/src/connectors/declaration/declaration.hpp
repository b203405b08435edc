// ConnectorDeclaration: the checked, immutable description of one provider,
// loaded from its declaration file (format 2) by load_declaration. Nothing in
// it changes after the load; one copy per provider lives for the whole process
// and is read from any thread without locking.
//
// The file format itself is described in declaration_format.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connector_kit/declared_binding.hpp"
#include "connector_kit/declared_connector.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "connectors/declaration/vocabulary.hpp"

namespace korvell::connectors {

// The records a declaration shares with the rest of the application are the
// connector kit's: the catalogue entry of the provider with its methods and
// inputs, the auth placement, the result contracts, the wire fields and the
// output mappings.
using connector_kit::AnswerMatch;
using connector_kit::CatalogConnectionField;
using connector_kit::CatalogInput;
using connector_kit::CatalogMethod;
using connector_kit::CatalogProvider;
using connector_kit::ConnectionFieldKind;
using connector_kit::DeclaredField;
using connector_kit::DeclaredResult;
using connector_kit::ExtractionDeclaration;
using connector_kit::OutputField;
using connector_kit::OutputKind;
using connector_kit::ProviderAuth;
using connector_kit::RateLimit;
using connector_kit::ResultExtraction;
using connector_kit::ResultRule;
using connector_kit::RuleTest;
using connector_kit::SettledAnswer;
using connector_kit::WireKind;

// The request side of one method that only the file group states; its
// answer side (within, outputs) is the method's entry of the declaration's
// extraction. A field's placement is its WirePlace.
struct MethodWiring {
  std::string id;
  std::string unmet;  // "inputs" when the file gives none
  std::vector<DeclaredField> fields;
  bool operator==(const MethodWiring&) const = default;
};

// A declared input keeps its type in the kit's value kind, its "format" and
// "properties_from" in the two carried texts, and the object list it picks
// from as a picker named after that list.
inline constexpr std::size_t kInputFormatText = 0;
inline constexpr std::size_t kInputPropertiesFromText = 1;
inline InputType input_type(const CatalogInput& input) { return static_cast<InputType>(input.value_kind); }

inline WirePlace wire_place(const DeclaredField& field) { return static_cast<WirePlace>(field.placement); }

struct VendorError {
  std::uint16_t status = 0;  // 400 to 599
  ProviderErrorClass error_class = ProviderErrorClass::ProviderError;
  std::optional<AnswerMatch> body;
  bool operator==(const VendorError&) const = default;
};

struct DeclaredPages {
  std::vector<std::string> items;  // at least one
  std::optional<std::string> cursor;
  bool operator==(const DeclaredPages&) const = default;
};

struct DeclaredObject {
  struct PageSize {
    std::string input;
    std::uint64_t size = 0;
    bool operator==(const PageSize&) const = default;
  };
  struct Cursor {
    std::string input;
    std::string next;
    bool operator==(const Cursor&) const = default;
  };
  struct Page {
    std::string input;
    std::string current;
    std::uint64_t size = 0;
    bool operator==(const Page&) const = default;
  };
  std::string provider;
  std::string name;
  std::string read;
  std::string items;
  std::string label;
  std::string id;                                           // "/id" when the file gives none
  std::vector<std::pair<std::string, std::string>> params;  // (input, from)
  std::vector<std::pair<std::string, std::string>> fixed;   // (input, value)
  std::optional<PageSize> page_size;
  std::optional<Cursor> cursor;
  std::optional<Page> page;
  bool property = false;
  bool operator==(const DeclaredObject&) const = default;
};

struct RemovedMethod {
  std::string method;  // a method id, or "*" for all
  std::string reason;
  std::optional<std::string> replacement;
  std::uint32_t removed_in = 0;
  bool operator==(const RemovedMethod&) const = default;
};

struct ConnectionTest {
  HttpVerb verb = HttpVerb::Get;
  std::string path;
  bool operator==(const ConnectionTest&) const = default;
};

struct ConnectorDeclaration {
  CatalogProvider catalog;
  std::vector<DeclaredObject> objects;
  std::string base_url;                                      // empty for the instance URL credentials
  std::vector<std::pair<std::string, std::string>> headers;  // in name order
  std::optional<ConnectionTest> test;
  std::optional<AnswerMatch> miss;
  std::vector<VendorError> errors;
  std::optional<DeclaredPages> pages;
  std::vector<MethodWiring> method_wirings;  // one per method, in file order
  std::vector<RemovedMethod> tombstones;
  // Per method (in file order, named by the method id) its "within" and
  // "outputs"; the provider-wide "outputs".
  ExtractionDeclaration extraction;
  std::uint32_t version = 1;
  Tier tier = Tier::Community;
  Resend resend = Resend::Never;
};

}  // namespace korvell::connectors
