// The records of a connector declaration file (format 2), as read from the
// parsed document before they are checked. The file is one JSON object:
//
//   { "$schema": text, "format": 2, "provider": id, "version": n >= 1,
//     "tier": word, "base_url": "https://host[:port]", "auth": AuthFile,
//     "resend": word, "note": text, "draft": [text],
//     "outputs": [OutputFile], "miss": Match, "errors": [ErrorFile],
//     "pages": PagesFile, "methods": [method], "tombstones": [TombstoneFile],
//     "headers": {name: value}, "test": TestFile,
//     -- the catalog keys, read apart as CatalogFile --
//     "name", "category", "logo", "rate_limit": RateFile, "timeout_ms",
//     "long_running", "results": {name: ResultFile}, "objects": [ObjectFile],
//     "credential": word, "connection": [ConnectionFile] }
//
// A method object is split the same way: its catalog keys (label,
// description, kind, verb, path, pagination, result_path, rate_limit, inputs,
// one_of, output_fields, output_paths, example, logo, result, success) are
// read as MethodCatalogFile, the rest (id, unmet, within, note, fields,
// outputs) as MethodFile. Inputs nest through "children"; wire fields are
// FieldFile. Every record refuses keys that are not its own, reads an
// optional single value given as null as absent, and may also be written
// positionally as an array of its members in order.
//
// Members that a later check reads at a pointer of its own are kept here as
// raw JSON values, so that their faults are reported at that pointer.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/vocabulary.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

namespace json = platform::json;

template <typename T>
using Read = std::expected<T, json::Error>;

struct RateFile {
  std::optional<std::uint32_t> requests_per_minute;
  std::optional<std::uint32_t> window_ms;
};

struct TestFile {
  HttpVerb verb = HttpVerb::Get;
  std::string path;
};

// A connection field's kind as written: "text", "secret" or {"url": [hosts]}.
struct ConnectionKindFile {
  ConnectionFieldKind kind = ConnectionFieldKind::Text;
  std::vector<std::string> hosts;  // url only, as written
};

struct ConnectionFile {
  std::string name;
  std::string label;
  ConnectionKindFile kind;
  bool required = false;
  std::string help;
};

struct CatalogFile {
  std::string name;
  std::string category;
  std::string logo;
  std::optional<RateFile> rate_limit;
  std::optional<std::uint64_t> timeout_ms;
  bool long_running = false;
  std::map<std::string, json::Value> results;  // ascending byte order of the names
  std::vector<json::Value> objects;
  std::optional<CredentialKind> credential;
  std::vector<ConnectionFile> connection;
};

// The declaration view: the eighteen keys that are not catalog keys.
struct TopFile {
  std::uint32_t format = 0;
  std::string provider;
  std::uint32_t version = 0;
  Tier tier = Tier::Community;
  std::optional<std::string> base_url;
  json::Value auth;
  Resend resend = Resend::Never;
  std::vector<json::Value> outputs;
  std::optional<json::Value> miss;
  std::vector<json::Value> errors;
  std::optional<json::Value> pages;
  std::vector<json::Value> methods;
  std::vector<json::Value> tombstones;
  std::map<std::string, std::string> headers;  // ascending byte order of the names
  std::optional<json::Value> test;
};

struct SuccessFile {
  AnswerClass answer_class = AnswerClass::Found;
  std::string text;
};

struct InputFile {
  std::string key;
  InputType type = InputType::String;
  std::string description;
  std::optional<json::Value> example;
  bool required = false;
  std::optional<std::string> label;
  std::optional<std::string> format;
  std::vector<std::string> choices;
  std::optional<json::Value> default_value;
  std::optional<Accepts> accepts;
  bool row_value = false;
  std::optional<std::string> object;
  std::vector<std::string> depends_on;
  std::optional<std::string> properties_from;
  std::vector<InputFile> children;
};

struct MethodCatalogFile {
  std::string label;
  std::string description;
  MethodKind kind = MethodKind::RowEnrich;
  HttpVerb verb = HttpVerb::Get;
  std::string path;
  Pagination pagination = Pagination::None;
  std::optional<std::string> result_path;
  std::optional<RateFile> rate_limit;
  std::vector<InputFile> inputs;
  std::vector<std::vector<std::string>> one_of;
  std::vector<std::string> output_fields;
  std::vector<std::string> output_paths;
  std::optional<json::Value> example;
  std::optional<std::string> logo;
  std::optional<std::string> result;
  std::optional<SuccessFile> success;
};

struct MethodFile {
  std::string id;
  std::optional<std::string> unmet;
  std::optional<std::string> within;
  std::vector<json::Value> fields;
  std::vector<json::Value> outputs;
};

struct FieldFile {
  std::string input;
  std::optional<std::string> wire;
  WirePlace in = WirePlace::Body;
  json::Value kind;
};

struct MatchFile {
  std::string at;
  std::string equals;
};

struct RuleFile {
  std::string at;
  RuleTest test;
  AnswerClass answer_class = AnswerClass::Unknown;
  bool billable = false;
};

struct SettledFile {
  std::uint16_t status = 0;
  std::optional<MatchFile> code;
  AnswerClass answer_class = AnswerClass::Unknown;
};

struct ResultFile {
  ResultCapability capability = ResultCapability::Record;
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<RuleFile> rules;
  std::vector<SettledFile> settled;
  std::string source;
};

struct OutputFile {
  std::string to;
  std::vector<std::string> from;
  json::Value kind;
};

struct ErrorFile {
  std::uint16_t status = 0;
  std::optional<json::Value> body;
  ProviderErrorClass error_class = ProviderErrorClass::ProviderError;
};

struct ObjectFile {
  std::string name;
  std::string read;
  std::string items;
  std::optional<std::string> id;
  std::string label;
  std::optional<DeclaredObject::PageSize> page_size;
  std::optional<DeclaredObject::Cursor> cursor;
  std::optional<DeclaredObject::Page> page;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::pair<std::string, std::string>> fixed;
  bool property = false;
};

struct PagesFile {
  std::vector<std::string> items;
  std::optional<std::string> cursor;
};

struct TombstoneFile {
  std::string method;
  std::uint32_t removed_in = 0;
  std::string reason;
  std::optional<std::string> replacement;
};

// Readers of the records above from a parsed value; each gives the record or
// the reader's description of the first fault.
Read<CatalogFile> read_catalog_file(const json::Value& value, const json::ReadContext& context);
Read<TopFile> read_top_file(const json::Value& value, const json::ReadContext& context);
Read<RateFile> read_rate_file(const json::Value& value, const json::ReadContext& context);
Read<TestFile> read_test_file(const json::Value& value, const json::ReadContext& context);
// A "fields" auth leaves its provider id empty.
Read<ProviderAuth> read_auth_file(const json::Value& value, const json::ReadContext& context);
Read<MethodCatalogFile> read_method_catalog_file(const json::Value& value, const json::ReadContext& context);
Read<MethodFile> read_method_file(const json::Value& value, const json::ReadContext& context);
Read<FieldFile> read_field_file(const json::Value& value, const json::ReadContext& context);
Read<WireKind> read_wire_kind(const json::Value& value, const json::ReadContext& context);
Read<MatchFile> read_match_file(const json::Value& value, const json::ReadContext& context);
Read<ResultFile> read_result_file(const json::Value& value, const json::ReadContext& context);
Read<OutputFile> read_output_file(const json::Value& value, const json::ReadContext& context);
Read<OutputKind> read_output_kind(const json::Value& value, const json::ReadContext& context);
Read<ErrorFile> read_error_file(const json::Value& value, const json::ReadContext& context);
Read<ObjectFile> read_object_file(const json::Value& value, const json::ReadContext& context);
Read<PagesFile> read_pages_file(const json::Value& value, const json::ReadContext& context);
Read<TombstoneFile> read_tombstone_file(const json::Value& value, const json::ReadContext& context);

// Records are read from the parsed document: faults carry no place in the text.
inline const json::ReadContext kDocument{.source = json::Source::Document};

}  // namespace korvell::connectors
