#include "connectors/declaration/file_records.hpp"

#include <array>
#include <span>

#include "platform/json/refusals.hpp"

namespace korvell::connectors {

namespace {

using json::Error;
using json::ReadContext;
using json::StructReader;
using json::Value;

// An enumeration written as one of its words (or as a map of the word to null).
template <typename E>
auto word_reader(std::span<const std::string_view> words) {
  return [words](const Value& value, const ReadContext& context) -> Read<E> {
    auto external = json::read_external(value, words, context);
    if (!external) return std::unexpected(std::move(external.error()));
    if (external->payload != nullptr && !external->payload->is_null()) {
      return std::unexpected(json::invalid_type(json::describe_unexpected(*external->payload), "unit variant",
                                                context.place_of(*external->payload)));
    }
    return static_cast<E>(external->variant);
  };
}

// The payload of a variant that carries one; a bare word has none.
Read<const Value*> payload_of(const json::External& external, std::string_view variant_kind, const ReadContext& context,
                              const Value& whole) {
  if (external.payload == nullptr) {
    return std::unexpected(json::invalid_type("unit variant", variant_kind, context.place_of(whole)));
  }
  return external.payload;
}

// A unit variant may be written with a null payload, never with a value.
Read<void> check_unit_payload(const json::External& external, const ReadContext& context, const Value& whole) {
  if (external.payload != nullptr && !external.payload->is_null()) {
    return std::unexpected(
        json::invalid_type(json::describe_unexpected(*external.payload), "unit variant", context.place_of(whole)));
  }
  return {};
}

Read<std::string> read_text(const Value& v, const ReadContext& c) { return json::read_string(v, c); }

Read<std::vector<std::string>> read_texts(const Value& v, const ReadContext& c) {
  return json::read_array<std::string>(v, c, &json::read_string);
}

Read<std::vector<Value>> read_values(const Value& v, const ReadContext& c) {
  return json::read_array<Value>(v, c, &json::Read<Value>::read);
}

// A record of two texts, such as {"to", "from"}.
Read<std::pair<std::string, std::string>> read_text_pair(const Value& value, const ReadContext& context,
                                                         std::string expected, std::string_view first,
                                                         std::string_view second) {
  std::pair<std::string, std::string> out;
  auto done = StructReader(value, std::move(expected), context)
                  .required(first, out.first, read_text)
                  .required(second, out.second, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<ConnectionKindFile> read_connection_kind(const Value& value, const ReadContext& context) {
  static constexpr std::array<std::string_view, 3> kWords = {"text", "secret", "url"};
  auto external = json::read_external(value, kWords, context);
  if (!external) return std::unexpected(std::move(external.error()));
  ConnectionKindFile kind;
  kind.kind = static_cast<ConnectionFieldKind>(external->variant);
  if (kind.kind != ConnectionFieldKind::Url) {
    if (external->payload != nullptr && !external->payload->is_null()) {
      return std::unexpected(
          json::invalid_type(json::describe_unexpected(*external->payload), "unit variant", context.place_of(value)));
    }
    return kind;
  }
  auto payload = payload_of(*external, "newtype variant", context, value);
  if (!payload) return std::unexpected(std::move(payload.error()));
  auto hosts = read_texts(**payload, context);
  if (!hosts) return std::unexpected(std::move(hosts.error()));
  kind.hosts = std::move(*hosts);
  return kind;
}

Read<ConnectionFile> read_connection_file(const Value& value, const ReadContext& context) {
  ConnectionFile out;
  auto done = StructReader(value, "struct ConnectionFile", context)
                  .required("name", out.name, read_text)
                  .required("label", out.label, read_text)
                  .required("kind", out.kind, read_connection_kind)
                  .defaulted("required", out.required, &json::read_bool)
                  .required("help", out.help, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<connector_kit::FieldPlacement> read_placement(const Value& value, const ReadContext& context) {
  static constexpr std::array<std::string_view, 5> kPlaces = {"header", "query", "body", "path", "basic"};
  static constexpr std::array<std::string_view, 5> kNames = {
      "struct variant PlacementFile::Header", "struct variant PlacementFile::Query",
      "struct variant PlacementFile::Body", "struct variant PlacementFile::Path",
      "struct variant PlacementFile::Basic"};
  auto tagged = json::read_tagged(value, "in", kPlaces, "internally tagged enum PlacementFile", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  StructReader reader(tagged->body, std::string(kNames[tagged->variant]), tagged->context);
  std::string field;
  std::string name;
  std::string prefix;
  std::string username;
  std::string password;
  if (tagged->variant == 4) {
    reader.required("username", username, read_text).required("password", password, read_text);
  } else {
    reader.required("field", field, read_text).required("name", name, read_text);
    if (tagged->variant == 0) reader.defaulted("prefix", prefix, read_text);
  }
  auto done = reader.deny_unknown().read();
  if (!done) return std::unexpected(std::move(done.error()));
  switch (tagged->variant) {
    case 0:
      return connector_kit::FieldInHeader{std::move(field), std::move(name), std::move(prefix)};
    case 1:
      return connector_kit::FieldInQuery{std::move(field), std::move(name)};
    case 2:
      return connector_kit::FieldInBody{std::move(field), std::move(name)};
    case 3:
      return connector_kit::FieldInPath{std::move(field), std::move(name)};
    default:
      return connector_kit::FieldsAsBasic{std::move(username), std::move(password)};
  }
}

Read<SuccessFile> read_success_file(const Value& value, const ReadContext& context) {
  SuccessFile out;
  auto done = StructReader(value, "struct SuccessFile", context)
                  .required("class", out.answer_class, word_reader<AnswerClass>(answer_class_words()))
                  .required("text", out.text, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<InputFile> read_input_file(const Value& value, const ReadContext& context) {
  InputFile out;
  auto done = StructReader(value, "struct InputFile", context)
                  .required("key", out.key, read_text)
                  .required("type", out.type, word_reader<InputType>(input_type_words()))
                  .required("description", out.description, read_text)
                  .optional("example", out.example)
                  .defaulted("required", out.required, &json::read_bool)
                  .optional("label", out.label, read_text)
                  .optional("format", out.format, read_text)
                  .defaulted("choices", out.choices, read_texts)
                  .optional("default", out.default_value)
                  .optional("accepts", out.accepts, word_reader<Accepts>(accepts_words()))
                  .defaulted("row_value", out.row_value, &json::read_bool)
                  .optional("object", out.object, read_text)
                  .defaulted("depends_on", out.depends_on, read_texts)
                  .optional("properties_from", out.properties_from, read_text)
                  .defaulted("children", out.children,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_array<InputFile>(v, c, read_input_file);
                             })
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<RuleTest> read_rule_test(const Value& value, const ReadContext& context) {
  static constexpr std::array<std::string_view, 7> kWords = {"equals", "is",   "blank", "present",
                                                             "filled", "zero", "any"};
  static constexpr std::array<connector_kit::RuleCheck, 5> kChecks = {
      connector_kit::RuleCheck::Blank, connector_kit::RuleCheck::Present, connector_kit::RuleCheck::Filled,
      connector_kit::RuleCheck::Zero, connector_kit::RuleCheck::Any};
  auto external = json::read_external(value, kWords, context);
  if (!external) return std::unexpected(std::move(external.error()));
  if (external->variant < 2) {
    auto payload = payload_of(*external, "newtype variant", context, value);
    if (!payload) return std::unexpected(std::move(payload.error()));
    if (external->variant == 0) {
      auto text = json::read_string(**payload, context);
      if (!text) return std::unexpected(std::move(text.error()));
      return connector_kit::RuleEquals{std::move(*text)};
    }
    auto flag = json::read_bool(**payload, context);
    if (!flag) return std::unexpected(std::move(flag.error()));
    return connector_kit::RuleIs{*flag};
  }
  if (external->payload != nullptr && !external->payload->is_null()) {
    return std::unexpected(
        json::invalid_type(json::describe_unexpected(*external->payload), "unit variant", context.place_of(value)));
  }
  return kChecks[external->variant - 2];
}

Read<RuleFile> read_rule_file(const Value& value, const ReadContext& context) {
  RuleFile out;
  auto done = StructReader(value, "struct RuleFile", context)
                  .required("at", out.at, read_text)
                  .required("test", out.test, read_rule_test)
                  .required("class", out.answer_class, word_reader<AnswerClass>(answer_class_words()))
                  .required("billable", out.billable, &json::read_bool)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<SettledFile> read_settled_file(const Value& value, const ReadContext& context) {
  SettledFile out;
  auto done = StructReader(value, "struct SettledFile", context)
                  .required("status", out.status, &json::read_u16)
                  .optional("code", out.code, read_match_file)
                  .required("class", out.answer_class, word_reader<AnswerClass>(answer_class_words()))
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

// A text pointer, or the empty text, given as an array of exactly two texts.
Read<std::array<std::string, 2>> read_two_texts(const Value& value, const ReadContext& context) {
  auto texts = read_texts(value, context);
  if (!texts) return std::unexpected(std::move(texts.error()));
  if (texts->size() < 2) {
    return std::unexpected(json::invalid_length(texts->size(), "an array of length 2", context.place_of(value)));
  }
  if (texts->size() > 2) {
    return std::unexpected(json::invalid_length(texts->size(), "fewer elements in array", context.place_of(value)));
  }
  return std::array<std::string, 2>{std::move((*texts)[0]), std::move((*texts)[1])};
}

}  // namespace

Read<RateFile> read_rate_file(const Value& value, const ReadContext& context) {
  RateFile out;
  auto done = StructReader(value, "struct RateFile", context)
                  .optional("requests_per_minute", out.requests_per_minute, &json::read_u32)
                  .optional("window_ms", out.window_ms, &json::read_u32)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<TestFile> read_test_file(const Value& value, const ReadContext& context) {
  TestFile out;
  auto done = StructReader(value, "struct TestFile", context)
                  .required("verb", out.verb, word_reader<HttpVerb>(verb_words()))
                  .required("path", out.path, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<CatalogFile> read_catalog_file(const Value& value, const ReadContext& context) {
  CatalogFile out;
  auto done = StructReader(value, "struct CatalogFile", context)
                  .required("name", out.name, read_text)
                  .required("category", out.category, read_text)
                  .required("logo", out.logo, read_text)
                  .optional("rate_limit", out.rate_limit, read_rate_file)
                  .optional("timeout_ms", out.timeout_ms, &json::read_u64)
                  .defaulted("long_running", out.long_running, &json::read_bool)
                  .defaulted("results", out.results,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_map<Value>(v, c, &json::Read<Value>::read);
                             })
                  .defaulted("objects", out.objects, read_values)
                  .optional("credential", out.credential,
                            [](const Value& v, const ReadContext& c) -> Read<CredentialKind> {
                              auto external = json::read_external(v, credential_words(), c);
                              if (!external) return std::unexpected(std::move(external.error()));
                              if (external->payload != nullptr && !external->payload->is_null()) {
                                return std::unexpected(json::invalid_type(json::describe_unexpected(*external->payload),
                                                                          "unit variant", c.place_of(v)));
                              }
                              return credential_of_word(external->variant);
                            })
                  .defaulted("connection", out.connection,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_array<ConnectionFile>(v, c, read_connection_file);
                             })
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<TopFile> read_top_file(const Value& value, const ReadContext& context) {
  TopFile out;
  std::optional<std::string> schema;
  std::optional<std::string> note;
  std::vector<std::string> draft;
  auto done = StructReader(value, "struct Top", context)
                  .optional("$schema", schema, read_text)
                  .required("format", out.format, &json::read_u32)
                  .required("provider", out.provider, read_text)
                  .required("version", out.version, &json::read_u32)
                  .required("tier", out.tier, word_reader<Tier>(tier_words()))
                  .optional("base_url", out.base_url, read_text)
                  .required("auth", out.auth, &json::Read<Value>::read)
                  .required("resend", out.resend, word_reader<Resend>(resend_words()))
                  .optional("note", note, read_text)
                  .defaulted("draft", draft, read_texts)
                  .defaulted("outputs", out.outputs, read_values)
                  .optional("miss", out.miss)
                  .defaulted("errors", out.errors, read_values)
                  .optional("pages", out.pages)
                  .required("methods", out.methods, read_values)
                  .defaulted("tombstones", out.tombstones, read_values)
                  .defaulted("headers", out.headers,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_map<std::string>(v, c, &json::read_string);
                             })
                  .optional("test", out.test)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<ProviderAuth> read_auth_file(const Value& value, const ReadContext& context) {
  static constexpr std::array<std::string_view, 3> kForms = {"header", "query", "fields"};
  auto external = json::read_external(value, kForms, context);
  if (!external) return std::unexpected(std::move(external.error()));
  if (external->variant == 2) {
    auto payload = payload_of(*external, "newtype variant", context, value);
    if (!payload) return std::unexpected(std::move(payload.error()));
    auto placements = json::read_array<connector_kit::FieldPlacement>(**payload, context, read_placement);
    if (!placements) return std::unexpected(std::move(placements.error()));
    return connector_kit::FieldsAuth{{}, std::move(*placements)};
  }
  auto payload = payload_of(*external, "struct variant", context, value);
  if (!payload) return std::unexpected(std::move(payload.error()));
  const bool header = external->variant == 0;
  StructReader reader(**payload, header ? "struct variant AuthFile::Header" : "struct variant AuthFile::Query",
                      context);
  std::string name;
  std::string prefix;
  reader.required("name", name, read_text);
  if (header) reader.required("prefix", prefix, read_text);
  auto done = reader.deny_unknown().read();
  if (!done) return std::unexpected(std::move(done.error()));
  if (header) return connector_kit::HeaderAuth{std::move(name), std::move(prefix)};
  return connector_kit::QueryAuth{std::move(name)};
}

Read<MethodCatalogFile> read_method_catalog_file(const Value& value, const ReadContext& context) {
  MethodCatalogFile out;
  auto done = StructReader(value, "struct MethodCatalog", context)
                  .required("label", out.label, read_text)
                  .required("description", out.description, read_text)
                  .required("kind", out.kind, word_reader<MethodKind>(method_kind_words()))
                  .required("verb", out.verb, word_reader<HttpVerb>(verb_words()))
                  .required("path", out.path, read_text)
                  .defaulted("pagination", out.pagination, word_reader<Pagination>(pagination_words()))
                  .optional("result_path", out.result_path, read_text)
                  .optional("rate_limit", out.rate_limit, read_rate_file)
                  .defaulted("inputs", out.inputs,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_array<InputFile>(v, c, read_input_file);
                             })
                  .defaulted("one_of", out.one_of,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_array<std::vector<std::string>>(v, c, read_texts);
                             })
                  .defaulted("output_fields", out.output_fields, read_texts)
                  .defaulted("output_paths", out.output_paths, read_texts)
                  .optional("example", out.example)
                  .optional("logo", out.logo, read_text)
                  .optional("result", out.result, read_text)
                  .optional("success", out.success, read_success_file)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<MethodFile> read_method_file(const Value& value, const ReadContext& context) {
  MethodFile out;
  std::optional<std::string> note;
  auto done = StructReader(value, "struct MethodFile", context)
                  .required("id", out.id, read_text)
                  .optional("unmet", out.unmet, read_text)
                  .optional("within", out.within, read_text)
                  .optional("note", note, read_text)
                  .defaulted("fields", out.fields, read_values)
                  .defaulted("outputs", out.outputs, read_values)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<FieldFile> read_field_file(const Value& value, const ReadContext& context) {
  FieldFile out;
  std::optional<std::string> note;
  auto done = StructReader(value, "struct FieldFile", context)
                  .required("input", out.input, read_text)
                  .optional("wire", out.wire, read_text)
                  .required("in", out.in, word_reader<WirePlace>(wire_place_words()))
                  .required("kind", out.kind, &json::Read<Value>::read)
                  .optional("note", note, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<WireKind> read_wire_kind(const Value& value, const ReadContext& context) {
  // The words in the file's order, which is the order of the kit's kinds;
  // bare words first, then those with a payload.
  static constexpr std::array<std::string_view, 10> kWords = {"text", "integer", "number", "bool", "id",
                                                              "list", "fixed",   "choice", "flag", "bool_or"};
  static const std::array<WireKind, 6> kBare = {connector_kit::WireText{},   connector_kit::WireInteger{},
                                                connector_kit::WireNumber{}, connector_kit::WireBool{},
                                                connector_kit::WireId{},     connector_kit::WireList{}};
  auto external = json::read_external(value, kWords, context);
  if (!external) return std::unexpected(std::move(external.error()));
  if (external->variant < kBare.size()) {
    if (auto unit = check_unit_payload(*external, context, value); !unit) {
      return std::unexpected(std::move(unit.error()));
    }
    return kBare[external->variant];
  }
  auto payload = payload_of(*external, "newtype variant", context, value);
  if (!payload) return std::unexpected(std::move(payload.error()));
  switch (external->variant) {
    case 6:
    case 8: {
      auto text = json::read_string(**payload, context);
      if (!text) return std::unexpected(std::move(text.error()));
      if (external->variant == 6) return connector_kit::WireFixed{std::move(*text)};
      return connector_kit::WireFlag{std::move(*text)};
    }
    case 7: {
      auto choices = read_texts(**payload, context);
      if (!choices) return std::unexpected(std::move(choices.error()));
      return connector_kit::WireChoice{std::move(*choices)};
    }
    default: {
      auto flag = json::read_bool(**payload, context);
      if (!flag) return std::unexpected(std::move(flag.error()));
      return connector_kit::WireBoolOr{*flag};
    }
  }
}

Read<MatchFile> read_match_file(const Value& value, const ReadContext& context) {
  MatchFile out;
  auto done = StructReader(value, "struct Match", context)
                  .required("at", out.at, read_text)
                  .required("equals", out.equals, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<ResultFile> read_result_file(const Value& value, const ReadContext& context) {
  ResultFile out;
  auto done = StructReader(value, "struct ResultFile", context)
                  .required("capability", out.capability, word_reader<ResultCapability>(capability_words()))
                  .defaulted("fields", out.fields,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_array<std::pair<std::string, std::string>>(
                                   v, c, [](const Value& e, const ReadContext& ec) {
                                     return read_text_pair(e, ec, "struct PairFile", "to", "from");
                                   });
                             })
                  .required("rules", out.rules,
                            [](const Value& v, const ReadContext& c) {
                              return json::read_array<RuleFile>(v, c, read_rule_file);
                            })
                  .defaulted("settled", out.settled,
                             [](const Value& v, const ReadContext& c) {
                               return json::read_array<SettledFile>(v, c, read_settled_file);
                             })
                  .required("source", out.source, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<OutputFile> read_output_file(const Value& value, const ReadContext& context) {
  OutputFile out;
  std::optional<std::string> note;
  auto done = StructReader(value, "struct OutputFile", context)
                  .required("to", out.to, read_text)
                  .required("from", out.from, read_texts)
                  .required("kind", out.kind, &json::Read<Value>::read)
                  .optional("note", note, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<OutputKind> read_output_kind(const Value& value, const ReadContext& context) {
  static constexpr std::array<std::string_view, 8> kWords = {"text", "number", "bool", "array",
                                                             "id",   "any",    "join", "bool_text"};
  static const std::array<OutputKind, 6> kBare = {connector_kit::OutputText{}, connector_kit::OutputNumber{},
                                                  connector_kit::OutputBool{}, connector_kit::OutputArray{},
                                                  connector_kit::OutputId{},   connector_kit::OutputAny{}};
  auto external = json::read_external(value, kWords, context);
  if (!external) return std::unexpected(std::move(external.error()));
  if (external->variant < kBare.size()) {
    if (auto unit = check_unit_payload(*external, context, value); !unit) {
      return std::unexpected(std::move(unit.error()));
    }
    return kBare[external->variant];
  }
  auto payload = payload_of(*external, "newtype variant", context, value);
  if (!payload) return std::unexpected(std::move(payload.error()));
  if (external->variant == 6) {
    auto pointer = json::read_string(**payload, context);
    if (!pointer) return std::unexpected(std::move(pointer.error()));
    return connector_kit::OutputJoin{std::move(*pointer)};
  }
  auto texts = read_two_texts(**payload, context);
  if (!texts) return std::unexpected(std::move(texts.error()));
  return connector_kit::OutputBoolText{std::move((*texts)[0]), std::move((*texts)[1])};
}

Read<ErrorFile> read_error_file(const Value& value, const ReadContext& context) {
  ErrorFile out;
  std::optional<std::string> note;
  auto done = StructReader(value, "struct ErrorFile", context)
                  .required("status", out.status, &json::read_u16)
                  .optional("body", out.body)
                  .required("class", out.error_class, word_reader<ProviderErrorClass>(provider_error_class_words()))
                  .optional("note", note, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<ObjectFile> read_object_file(const Value& value, const ReadContext& context) {
  ObjectFile out;
  auto read_page_size = [](const Value& v, const ReadContext& c) -> Read<DeclaredObject::PageSize> {
    DeclaredObject::PageSize p;
    auto done = StructReader(v, "struct PageSizeFile", c)
                    .required("input", p.input, read_text)
                    .required("size", p.size, &json::read_u64)
                    .deny_unknown()
                    .read();
    if (!done) return std::unexpected(std::move(done.error()));
    return p;
  };
  auto read_cursor = [](const Value& v, const ReadContext& c) -> Read<DeclaredObject::Cursor> {
    DeclaredObject::Cursor p;
    auto done = StructReader(v, "struct CursorFile", c)
                    .required("input", p.input, read_text)
                    .required("next", p.next, read_text)
                    .deny_unknown()
                    .read();
    if (!done) return std::unexpected(std::move(done.error()));
    return p;
  };
  auto read_page = [](const Value& v, const ReadContext& c) -> Read<DeclaredObject::Page> {
    DeclaredObject::Page p;
    auto done = StructReader(v, "struct PageFile", c)
                    .required("input", p.input, read_text)
                    .required("current", p.current, read_text)
                    .required("size", p.size, &json::read_u64)
                    .deny_unknown()
                    .read();
    if (!done) return std::unexpected(std::move(done.error()));
    return p;
  };
  auto pairs = [](std::string expected, std::string_view second) {
    return [expected, second](const Value& v, const ReadContext& c) {
      return json::read_array<std::pair<std::string, std::string>>(v, c, [&](const Value& e, const ReadContext& ec) {
        return read_text_pair(e, ec, expected, "input", second);
      });
    };
  };
  auto done = StructReader(value, "struct ObjectFile", context)
                  .required("name", out.name, read_text)
                  .required("read", out.read, read_text)
                  .required("items", out.items, read_text)
                  .optional("id", out.id, read_text)
                  .required("label", out.label, read_text)
                  .optional("page_size", out.page_size, read_page_size)
                  .optional("cursor", out.cursor, read_cursor)
                  .optional("page", out.page, read_page)
                  .defaulted("params", out.params, pairs("struct ParamFile", "from"))
                  .defaulted("fixed", out.fixed, pairs("struct FixedFile", "value"))
                  .defaulted("property", out.property, &json::read_bool)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<PagesFile> read_pages_file(const Value& value, const ReadContext& context) {
  PagesFile out;
  auto done = StructReader(value, "struct PagesFile", context)
                  .required("items", out.items, read_texts)
                  .optional("cursor", out.cursor, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

Read<TombstoneFile> read_tombstone_file(const Value& value, const ReadContext& context) {
  TombstoneFile out;
  auto done = StructReader(value, "struct TombstoneFile", context)
                  .required("method", out.method, read_text)
                  .required("removed_in", out.removed_in, &json::read_u32)
                  .required("reason", out.reason, read_text)
                  .optional("replacement", out.replacement, read_text)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

}  // namespace korvell::connectors
