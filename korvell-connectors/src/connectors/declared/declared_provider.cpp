#include "connectors/declared/declared_provider.hpp"

#include <algorithm>
#include <limits>

#include "connector_kit/declared_binding.hpp"
#include "connector_kit/provider_auth.hpp"
#include "connector_kit/provider_credentials.hpp"
#include "connector_kit/result_contract.hpp"
#include "connectors/declaration/connection_checks.hpp"
#include "connectors/declaration/tombstones.hpp"
#include "model/json_pointer_lookup.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

using connector_kit::BoundInput;
using connector_kit::Pagination;
using connector_kit::ProviderErrorClass;
using model::ModelError;

constexpr std::size_t kMaxCursorBytes = 1024;
constexpr std::uint32_t kMaxPageSize = 500;

ModelError invalid(std::string label) { return ModelError::invalid_value(std::move(label)); }

bool carries_body(HttpVerb verb) { return verb == HttpVerb::Post || verb == HttpVerb::Put || verb == HttpVerb::Patch; }

const json::Value* input_value(const json::Value& inputs, std::string_view key) {
  return inputs.is_object() ? inputs.as_object().find(key) : nullptr;
}

// One input of a call: its wire field, and for an input that no declared
// field names, the declared type when that type is not text: such an input
// is sent with its type's wire kind (integers, numbers, booleans), or as its
// whole JSON value (arrays, objects), instead of as text, which it never is.
struct CallInput {
  BoundInput bound;
  std::optional<InputType> whole_json;  // Array, Object or OutputSchema
};

std::optional<json::Value> usable_value(const CallInput& input, const json::Value& inputs) {
  const json::Value* value = input_value(inputs, input.bound.field.key);
  if (!input.whole_json) return connector_kit::wire_value_for_kind(value, input.bound.field.kind);
  const bool fits =
      value != nullptr && (*input.whole_json == InputType::Array ? value->is_array() : value->is_object());
  if (!fits) return std::nullopt;
  return *value;
}

bool is_choice(const CallInput& input) {
  return std::holds_alternative<connector_kit::WireChoice>(input.bound.field.kind);
}

std::vector<CallInput> bound_inputs(const MethodBinding& binding) {
  const auto& fields = binding.wiring->fields;
  std::vector<CallInput> out;
  for (BoundInput& bound : connector_kit::bind_method_inputs(binding.method->inputs, fields)) {
    CallInput input{std::move(bound)};
    const bool declared = std::any_of(fields.begin(), fields.end(),
                                      [&](const DeclaredField& f) { return f.key == input.bound.field.key; });
    const auto declared_input = std::find_if(binding.method->inputs.begin(), binding.method->inputs.end(),
                                             [&](const CatalogInput& i) { return i.key == input.bound.field.key; });
    if (!declared && declared_input != binding.method->inputs.end()) {
      switch (input_type(*declared_input)) {
        case InputType::Integer:
          input.bound.field.kind = connector_kit::WireInteger{};
          break;
        case InputType::Number:
          input.bound.field.kind = connector_kit::WireNumber{};
          break;
        case InputType::Boolean:
          input.bound.field.kind = connector_kit::WireBool{};
          break;
        case InputType::Array:
        case InputType::Object:
        case InputType::OutputSchema:
          input.whole_json = input_type(*declared_input);
          break;
        default:
          break;
      }
    }
    out.push_back(std::move(input));
  }
  return out;
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The segment of every path-placed input: "<input key>" without a usable
// value, "<wire name>" for a refused segment.
model::ModelResult<std::vector<std::pair<std::string, std::string>>> path_segments(const std::vector<CallInput>& bound,
                                                                                   const json::Value& inputs) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const CallInput& b : bound) {
    if (wire_place(b.bound.field) != WirePlace::Path) continue;
    auto value = usable_value(b, inputs);
    if (!value) return std::unexpected(invalid(b.bound.field.key));
    auto segment = connector_kit::path_segment_value(b.bound.field, *value);
    if (!segment) return std::unexpected(std::move(segment.error()));
    out.emplace_back("{" + b.bound.field.wire_name + "}", std::move(*segment));
  }
  return out;
}

bool holds_text(const json::Value& root, std::string_view pointer, std::string_view text) {
  const json::Value* found = model::lookup_json_pointer(root, pointer);
  return found != nullptr && found->is_string() && found->as_string() == text;
}

bool has_control_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

model::ModelResult<ListPageToken> cursor_token_from_text(std::string_view text) {
  const std::string_view trimmed = platform::unicode::trim(text);
  if (trimmed.empty() || trimmed.size() > kMaxCursorBytes || has_control_byte(trimmed)) {
    return std::unexpected(invalid("list import cursor"));
  }
  return connector_kit::PageCursor{std::string(trimmed)};
}

model::ModelResult<void> check_list_page_token(const ListPageToken& token) {
  if (const auto* page = std::get_if<connector_kit::PageNumber>(&token)) {
    if (page->page == 0) return std::unexpected(invalid("list import page"));
    return {};
  }
  if (const auto* cursor = std::get_if<connector_kit::PageCursor>(&token)) {
    const std::string& text = cursor->cursor;
    if (text.empty() || text.size() > kMaxCursorBytes || has_control_byte(text) ||
        platform::unicode::trim(text).size() != text.size()) {
      return std::unexpected(invalid("list import cursor"));
    }
    return {};
  }
  const auto& offset = std::get<connector_kit::PageOffset>(token);
  if (offset.page_size < 1 || offset.page_size > kMaxPageSize ||
      offset.offset > std::numeric_limits<std::uint64_t>::max() - offset.page_size) {
    return std::unexpected(invalid("list import offset"));
  }
  return {};
}

DeclaredProvider::DeclaredProvider(std::string provider_id, DeclarationAccessor declaration,
                                   std::optional<std::string> base_url_override)
    : provider_id_(std::move(provider_id)),
      declaration_(declaration),
      base_url_override_(std::move(base_url_override)) {}

std::string DeclaredProvider::base_url(const ConnectorDeclaration& declaration) const {
  return base_url_override_ ? *base_url_override_ : declaration.base_url;
}

model::ModelResult<MethodBinding> DeclaredProvider::find_method(std::string_view method_id) const {
  const ConnectorDeclaration* d = declaration();
  if (d == nullptr) return std::unexpected(invalid("integration declaration"));
  const auto wiring = std::find_if(d->method_wirings.begin(), d->method_wirings.end(),
                                   [&](const MethodWiring& w) { return w.id == method_id; });
  const auto method = std::find_if(d->catalog.methods.begin(), d->catalog.methods.end(),
                                   [&](const CatalogMethod& m) { return m.id == method_id; });
  const auto extraction = std::find_if(d->extraction.results.begin(), d->extraction.results.end(),
                                       [&](const ResultExtraction& r) { return r.name == method_id; });
  if (wiring == d->method_wirings.end() || method == d->catalog.methods.end() ||
      extraction == d->extraction.results.end()) {
    return std::unexpected(invalid("integration method"));
  }
  return MethodBinding{&*method, &*wiring, &*extraction};
}

model::ModelResult<MethodBinding> DeclaredProvider::find_live_method(std::string_view method_id) const {
  auto binding = find_method(method_id);
  if (!binding) return binding;
  if (method_is_removed(declaration()->tombstones, method_id)) {
    return std::unexpected(invalid("connector_method_removed"));
  }
  return binding;
}

connector_kit::ProviderIdentity DeclaredProvider::provider_identity() const {
  const ConnectorDeclaration* d = declaration();
  return {provider_id_, d != nullptr && d->resend == Resend::UntilReceived};
}

std::vector<std::string> DeclaredProvider::method_ids() const {
  std::vector<std::string> out;
  const ConnectorDeclaration* d = declaration();
  if (d == nullptr) return out;
  for (const MethodWiring& wiring : d->method_wirings) {
    const bool listed = std::any_of(d->catalog.methods.begin(), d->catalog.methods.end(),
                                    [&](const CatalogMethod& m) { return m.id == wiring.id; });
    if (listed) out.push_back(wiring.id);
  }
  return out;
}

model::ModelResult<void> DeclaredProvider::build_request(std::string_view method_id, const json::Value& inputs) const {
  auto binding = find_live_method(method_id);
  if (!binding) return std::unexpected(std::move(binding.error()));
  const std::vector<CallInput> bound = bound_inputs(*binding);

  const auto& groups = binding->method->one_of;
  if (!groups.empty()) {
    const auto complete = [&](const std::vector<std::string>& group) {
      return std::all_of(group.begin(), group.end(), [&](const std::string& key) {
        const auto entry =
            std::find_if(bound.begin(), bound.end(), [&](const CallInput& b) { return b.bound.field.key == key; });
        return entry != bound.end() && usable_value(*entry, inputs).has_value();
      });
    };
    if (!std::any_of(groups.begin(), groups.end(), complete)) {
      return std::unexpected(invalid(binding->wiring->unmet));
    }
  }
  if (auto checked = check_input(method_id, inputs); !checked) return checked;
  if (auto segments = path_segments(bound, inputs); !segments) return std::unexpected(std::move(segments.error()));
  auto body = build_body(method_id, inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  if (*body) return {};
  for (const CallInput& b : bound) {
    if ((b.bound.required || is_choice(b)) && !usable_value(b, inputs)) {
      return std::unexpected(invalid(b.bound.field.key));
    }
  }
  return {};
}

model::ModelResult<connector_kit::ProviderRequest> DeclaredProvider::full_request(std::string_view method_id,
                                                                                  const json::Value& inputs) const {
  auto binding = find_live_method(method_id);
  if (!binding) return std::unexpected(std::move(binding.error()));
  const ConnectorDeclaration& d = *declaration();
  const CatalogMethod& method = *binding->method;
  const std::string base = base_url(d);
  if (auto checked = check_input(method_id, inputs); !checked) return std::unexpected(std::move(checked.error()));

  const std::vector<CallInput> bound = bound_inputs(*binding);
  auto segments = path_segments(bound, inputs);
  if (!segments) return std::unexpected(std::move(segments.error()));
  std::string path = method.path;
  for (const auto& [placeholder, segment] : *segments) replace_all(path, placeholder, segment);

  // Connection fields placed in the path stay for apply_provider_auth.
  std::string unfilled = path;
  if (method.auth) {
    for (const auto& placement : field_placements(*method.auth)) {
      if (const auto* in_path = std::get_if<connector_kit::FieldInPath>(&placement)) {
        replace_all(unfilled, "{" + in_path->placeholder + "}", "");
      }
    }
  }
  if (unfilled.find('{') != std::string::npos) return std::unexpected(invalid("declared path"));

  auto hook_body = build_body(method_id, inputs);
  if (!hook_body) return std::unexpected(std::move(hook_body.error()));
  std::vector<std::string> query;
  std::optional<json::Value> body;
  if (*hook_body) {
    if (!(*hook_body)->is_null()) body = std::move(**hook_body);
  } else {
    json::Object declared;
    for (const CallInput& b : bound) {
      const WirePlace place = wire_place(b.bound.field);
      if (place == WirePlace::Path) continue;
      auto value = usable_value(b, inputs);
      if (!value) {
        if (is_choice(b) || b.bound.required) return std::unexpected(invalid(b.bound.field.key));
        continue;
      }
      if (place == WirePlace::Query) {
        query.push_back(b.bound.field.wire_name + "=" +
                        connector_kit::percent_encode_component(connector_kit::json_value_text(*value)));
      } else {
        if (!carries_body(method.verb)) return std::unexpected(invalid("declared request field"));
        declared.set(b.bound.field.wire_name, std::move(*value));
      }
    }
    if (carries_body(method.verb)) body = json::Value(std::move(declared));
  }

  connector_kit::ProviderRequest request;
  request.method = method.verb;
  std::string url = without_trailing_slashes(base) + path;
  for (std::size_t i = 0; i < query.size(); ++i) url += (i == 0 ? "?" : "&") + query[i];
  request.url = connector_kit::SecretText(std::move(url));
  for (const auto& [name, value] : d.headers) request.headers.emplace_back(name, connector_kit::SecretText(value));
  for (auto& [name, value] : request_headers()) {
    request.headers.emplace_back(std::move(name), connector_kit::SecretText(std::move(value)));
  }
  if (body) {
    request.headers.emplace_back("Content-Type", connector_kit::SecretText("application/json"));
    request.body = std::move(*body);
  }
  return request;
}

model::ModelResult<json::Value> DeclaredProvider::effective_inputs(
    std::string_view method_id, const json::Value& inputs, const std::optional<std::string>& instance_url) const {
  const ConnectorDeclaration* d = declaration();
  if (d == nullptr) return std::unexpected(invalid("integration declaration"));
  if (d->catalog.credential_shape != CredentialKind::InstanceUrlToken) {
    if (auto built = build_request(method_id, inputs); !built) return std::unexpected(std::move(built.error()));
    return inputs;
  }
  if (!instance_url) return std::unexpected(invalid("instance url"));
  if (!inputs.is_object()) return std::unexpected(invalid("provider input"));
  json::Value copy = inputs;
  copy.as_object().set("instance_url", json::Value(*instance_url));
  if (auto built = build_request(method_id, copy); !built) return std::unexpected(std::move(built.error()));
  return copy;
}

model::ModelResult<json::Value> DeclaredProvider::checked_inputs(std::string_view method_id,
                                                                 const json::Value& inputs) const {
  const ConnectorDeclaration* d = declaration();
  if (d == nullptr) return std::unexpected(invalid("integration declaration"));
  if (d->catalog.credential_shape == CredentialKind::InstanceUrlToken) return std::unexpected(invalid("connection"));
  if (auto built = build_request(method_id, inputs); !built) return std::unexpected(std::move(built.error()));
  return inputs;
}

model::ModelResult<void> DeclaredProvider::test_connection(std::string_view credential,
                                                           const connector_kit::ProviderHttp& transport) const {
  const ConnectorDeclaration* d = declaration();
  if (d == nullptr) return std::unexpected(invalid("integration declaration"));
  if (d->catalog.methods.empty() || !d->test) return std::unexpected(invalid("provider takes no connection"));

  connector_kit::ProviderRequest request;
  request.method = d->test->verb;
  request.url = connector_kit::SecretText(without_trailing_slashes(base_url(*d)) + d->test->path);
  for (const auto& [name, value] : d->headers) request.headers.emplace_back(name, connector_kit::SecretText(value));
  if (carries_body(d->test->verb)) {
    request.headers.emplace_back("Content-Type", connector_kit::SecretText("application/json"));
    request.body = json::Value(json::Object{});
  }
  auto secret = connector_kit::check_provider_secret(connector_kit::SecretText(credential));
  if (!secret) return std::unexpected(std::move(secret.error()));
  const auto& auth = d->catalog.methods.front().auth;
  if (!auth) return std::unexpected(invalid("provider authentication"));
  if (auto placed = connector_kit::apply_provider_auth(request, *auth, secret->view()); !placed) return placed;
  auto answer = transport.send(request);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->status < 200 || answer->status > 299) return std::unexpected(invalid("connection test"));
  return {};
}

model::ModelResult<json::Value> DeclaredProvider::result_from_answer(std::string_view method_id, std::uint16_t status,
                                                                     const json::Value& answer) const {
  auto binding = find_method(method_id);
  if (!binding) return std::unexpected(std::move(binding.error()));
  if (auto checked = check_answer(method_id, status, answer); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  auto shaped = shape_answer(method_id, status, answer);
  if (!shaped) return std::unexpected(std::move(shaped.error()));
  if (*shaped) return std::move(**shaped);
  return connector_kit::extract_declared_result(declaration()->extraction, method_id, answer);
}

model::ModelResult<json::Value> DeclaredProvider::checked_result_from_answer(std::string_view method_id,
                                                                             std::uint16_t status,
                                                                             const json::Value& answer,
                                                                             const json::Value&) const {
  if (auto binding = find_method(method_id); !binding) return std::unexpected(std::move(binding.error()));
  return result_from_answer(method_id, status, answer);
}

const connector_kit::DeclaredResult* DeclaredProvider::result_contract(std::string_view method_id) const {
  auto binding = find_method(method_id);
  return binding ? binding->method->result.get() : nullptr;
}

bool DeclaredProvider::answer_outcome(std::string_view method_id, const json::Value& record) const {
  auto binding = find_method(method_id);
  if (binding && binding->method->result != nullptr) {
    return connector_kit::classify_answer_by_rules(binding->method->result->rules, record).first ==
           connector_kit::OutcomeClass::NotFound;
  }
  if (record.is_null()) return true;
  const ConnectorDeclaration* d = declaration();
  return d != nullptr && d->miss && holds_text(record, d->miss->at, d->miss->equals);
}

connector_kit::ProviderErrorClass DeclaredProvider::declared_error_class(std::optional<std::uint16_t> status,
                                                                         const json::Value* answer) const {
  if (!status) return ProviderErrorClass::ProviderUnavailable;
  if (const ConnectorDeclaration* d = declaration()) {
    for (const VendorError& error : d->errors) {
      if (error.status != *status) continue;
      if (!error.body || (answer != nullptr && holds_text(*answer, error.body->at, error.body->equals))) {
        return error.error_class;
      }
    }
  }
  return connector_kit::error_class_for_status(status);
}

model::ModelResult<NextPage> DeclaredProvider::next_page_token(Pagination style, const ListPageToken& current,
                                                               const json::Value& answer) const {
  auto decided = next_page(style, current, answer);
  if (!decided) return std::unexpected(std::move(decided.error()));
  if (*decided) return std::move(**decided);

  if (style == Pagination::None) return connector_kit::EndOfList{};
  const ConnectorDeclaration* d = declaration();
  if (d == nullptr) return std::unexpected(invalid("integration declaration"));
  if (!d->pages) return std::unexpected(invalid("declared pagination"));
  const json::Value* items = nullptr;
  for (const std::string& pointer : d->pages->items) {
    items = model::lookup_json_pointer(answer, pointer);
    if (items != nullptr) break;
  }
  if (items == nullptr || !items->is_array()) return std::unexpected(invalid("declared pagination response"));
  const std::size_t count = items->as_array().size();
  if (count == 0) return connector_kit::EndOfList{};
  if (auto checked = check_list_page_token(current); !checked) return std::unexpected(std::move(checked.error()));

  const auto* page = std::get_if<connector_kit::PageNumber>(&current);
  switch (style) {
    case Pagination::Cursor: {
      if (page == nullptr ? !std::holds_alternative<connector_kit::PageCursor>(current) : page->page != 1) {
        return std::unexpected(invalid("declared pagination token"));
      }
      if (!d->pages->cursor) return std::unexpected(invalid("declared pagination"));
      const json::Value* cursor = model::lookup_json_pointer(answer, *d->pages->cursor);
      if (cursor == nullptr || cursor->is_null()) return connector_kit::EndOfList{};
      if (!cursor->is_string()) return std::unexpected(invalid("declared pagination response"));
      if (platform::unicode::trim(cursor->as_string()).empty()) return connector_kit::EndOfList{};
      auto next = cursor_token_from_text(cursor->as_string());
      if (!next) return std::unexpected(std::move(next.error()));
      return std::move(*next);
    }
    case Pagination::Page:
      if (page == nullptr) return std::unexpected(invalid("declared pagination token"));
      if (page->page == std::numeric_limits<std::uint32_t>::max()) return std::unexpected(invalid("list import page"));
      return ListPageToken(connector_kit::PageNumber{page->page + 1});
    case Pagination::Offset: {
      if (page != nullptr && page->page == 1) {
        if (count > kMaxPageSize) return std::unexpected(invalid("list import offset"));
        const auto size = static_cast<std::uint32_t>(count);
        return ListPageToken(connector_kit::PageOffset{size, size});
      }
      const auto* offset = std::get_if<connector_kit::PageOffset>(&current);
      if (offset == nullptr) return std::unexpected(invalid("declared pagination token"));
      const std::uint64_t o = offset->offset;
      const std::uint64_t s = offset->page_size;
      if (count < s) return connector_kit::EndOfList{};
      constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
      if (s < 1 || s > kMaxPageSize || o > kMax - s || o + s > kMax - s) {
        return std::unexpected(invalid("list import offset"));
      }
      return ListPageToken(connector_kit::PageOffset{o + s, offset->page_size});
    }
    case Pagination::None:
      break;
  }
  return connector_kit::EndOfList{};
}

bool DeclaredProvider::method_removed(std::string_view method_id) const {
  const ConnectorDeclaration* d = declaration();
  return d != nullptr && method_is_removed(d->tombstones, method_id);
}

model::ModelResult<void> DeclaredProvider::check_input(std::string_view, const json::Value&) const { return {}; }

model::ModelResult<std::optional<json::Value>> DeclaredProvider::build_body(std::string_view,
                                                                            const json::Value&) const {
  return std::optional<json::Value>();
}

std::vector<std::pair<std::string, std::string>> DeclaredProvider::request_headers() const { return {}; }

model::ModelResult<void> DeclaredProvider::check_answer(std::string_view, std::uint16_t, const json::Value&) const {
  return {};
}

model::ModelResult<std::optional<json::Value>> DeclaredProvider::shape_answer(std::string_view, std::uint16_t,
                                                                              const json::Value&) const {
  return std::optional<json::Value>();
}

model::ModelResult<std::optional<NextPage>> DeclaredProvider::next_page(Pagination, const ListPageToken&,
                                                                        const json::Value&) const {
  return std::optional<NextPage>();
}

}  // namespace korvell::connectors
