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

#include "connectors/declaration/vocabulary.hpp"

namespace korvell::connectors {

// A rate limit: both counts unset means no limit.
struct RateLimit {
  std::optional<std::uint32_t> requests_per_minute;
  std::optional<std::uint32_t> window_ms;
  bool operator==(const RateLimit&) const = default;
};

struct ConnectionKind {
  enum class Tag : std::uint8_t { Text, Secret, Url };
  Tag tag = Tag::Text;
  std::vector<std::string> hosts;  // Url only: the hosts the URL may name, as written
  bool operator==(const ConnectionKind&) const = default;
};

// A field a person fills to connect the provider; texts as written.
struct ConnectionField {
  std::string name;
  std::string label;
  ConnectionKind kind;
  bool required = false;
  std::string help;
  bool operator==(const ConnectionField&) const = default;
};

// Where one connection field (or the two of Basic) goes in a request.
struct AuthPlacement {
  enum class Place : std::uint8_t { Header, Query, Body, Path, Basic };
  Place in = Place::Header;
  std::string field;     // Header, Query, Body, Path
  std::string name;      // Header, Query, Body, Path
  std::string prefix;    // Header
  std::string username;  // Basic
  std::string password;  // Basic
  bool operator==(const AuthPlacement&) const = default;
};

// Where the credential goes on every request.
struct DeclaredAuth {
  enum class Form : std::uint8_t { Header, Query, Fields };
  Form form = Form::Header;
  std::string name;                       // Header, Query
  std::string prefix;                     // Header
  std::vector<AuthPlacement> placements;  // Fields
  bool operator==(const DeclaredAuth&) const = default;
};

// What must hold at a rule's place in the output values.
struct RuleTest {
  enum class Kind : std::uint8_t { Equals, Is, Blank, Present, Filled, Zero, Any };
  Kind kind = Kind::Any;
  std::string text;   // Equals
  bool flag = false;  // Is
  bool operator==(const RuleTest&) const = default;
};

struct ResultRule {
  std::string at;
  RuleTest test;
  AnswerClass answer_class = AnswerClass::Unknown;
  bool billable = false;
  bool operator==(const ResultRule&) const = default;
};

// A text that must stand at a pointer of an answer.
struct AnswerMatch {
  std::string at;
  std::string equals;
  bool operator==(const AnswerMatch&) const = default;
};

// An error status (300 to 599) that counts as a classified answer.
struct SettledRule {
  std::uint16_t status = 0;
  std::optional<AnswerMatch> code;
  AnswerClass answer_class = AnswerClass::Unknown;
  bool operator==(const SettledRule&) const = default;
};

// A named result contract; methods that name it share one copy.
struct DeclaredResult {
  std::vector<std::pair<std::string, std::string>> fields;  // (to, from pointer)
  std::vector<ResultRule> rules;                            // at least one
  std::vector<SettledRule> settled;
  std::string source;
  ResultCapability capability = ResultCapability::Record;
  bool operator==(const DeclaredResult&) const = default;
};

struct SuccessText {
  AnswerClass answer_class = AnswerClass::Found;
  std::string text;
  bool operator==(const SuccessText&) const = default;
};

struct DeclaredInput {
  enum class Kind : std::uint8_t { Value, RowValue, Object };
  Kind kind = Kind::Value;
  std::optional<std::string> object;    // Object only
  std::vector<std::string> depends_on;  // Object only
  std::string key;
  std::string description;
  InputType type = InputType::String;
  bool required = false;
  std::optional<std::string> label;
  std::optional<std::string> format;
  std::vector<std::string> choices;
  std::vector<DeclaredInput> children;
  // Compact JSON texts as written in the file (numbers and member order kept).
  std::optional<std::string> example;
  std::optional<std::string> default_value;
  std::optional<std::string> properties_from;
  bool accepts_field = true;
  bool accepts_value = true;
  bool accepts_template = false;
  bool operator==(const DeclaredInput&) const = default;
};

struct DeclaredMethod {
  RateLimit rate_limit;  // the method's own, else the file's
  DeclaredAuth auth;     // the file's; every method carries the same
  std::optional<SuccessText> success;
  std::string id;
  std::string label;
  std::string description;
  std::string path;
  std::vector<DeclaredInput> inputs;
  std::vector<std::vector<std::string>> one_of;
  std::vector<std::string> output_fields;
  std::vector<std::string> output_paths;
  std::optional<std::string> result_path;
  std::optional<std::string> example;  // compact JSON text as written
  std::optional<std::string> logo;
  std::shared_ptr<const DeclaredResult> result;
  MethodKind kind = MethodKind::RowEnrich;
  HttpVerb verb = HttpVerb::Get;
  Pagination pagination = Pagination::None;
};

// The provider's catalog part.
struct CatalogEntry {
  std::optional<std::uint64_t> timeout_ms;
  RateLimit rate_limit;
  std::string provider;
  std::string name;
  std::string category;
  std::string logo;
  std::vector<ConnectionField> connection;
  std::vector<DeclaredMethod> methods;
  bool long_running = false;
  CredentialKind credential = CredentialKind::ApiKey;
};

struct WireKind {
  enum class Tag : std::uint8_t { Text, Integer, Number, Bool, Id, Fixed, Choice, Flag, BoolOr, List };
  Tag tag = Tag::Text;
  std::string text;                  // Fixed, Flag
  std::vector<std::string> choices;  // Choice: at least one
  bool flag = false;                 // BoolOr
  bool operator==(const WireKind&) const = default;
};

// Where one input goes on the wire.
struct WireField {
  WireKind kind;
  std::string input;
  std::string wire;  // the input's key when the file gives none
  WirePlace in = WirePlace::Body;
  bool operator==(const WireField&) const = default;
};

struct OutputKind {
  enum class Tag : std::uint8_t { Text, Number, Bool, Array, Id, Any, Join, BoolText };
  Tag tag = Tag::Text;
  std::string pointer;               // Join; may be empty (the element itself)
  std::array<std::string, 2> texts;  // BoolText: for true, for false
  bool operator==(const OutputKind&) const = default;
};

// One output value and where the answer holds it.
struct DeclaredOutput {
  std::string to;
  std::vector<std::string> from;  // pointers in order of preference; "" is the whole answer
  OutputKind kind;
  bool operator==(const DeclaredOutput&) const = default;
};

// The request side of one method that only the file group states.
struct MethodWiring {
  std::string id;
  std::string unmet;  // "inputs" when the file gives none
  std::vector<WireField> fields;
  std::vector<DeclaredOutput> outputs;
  std::optional<std::string> within;
  bool operator==(const MethodWiring&) const = default;
};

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
  CatalogEntry catalog;
  std::vector<DeclaredObject> objects;
  std::string base_url;                                      // empty for the instance URL credentials
  std::vector<std::pair<std::string, std::string>> headers;  // in name order
  std::optional<ConnectionTest> test;
  std::optional<AnswerMatch> miss;
  std::vector<VendorError> errors;
  std::optional<DeclaredPages> pages;
  std::vector<MethodWiring> method_wirings;  // one per method, in file order
  std::vector<RemovedMethod> tombstones;
  std::vector<DeclaredOutput> outputs;
  std::uint32_t version = 1;
  Tier tier = Tier::Community;
  Resend resend = Resend::Never;
};

}  // namespace korvell::connectors
