#include "connectors/declaration/loader.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "connectors/declaration/conversion.hpp"
#include "connectors/declaration/method_checks.hpp"
#include "connectors/declaration/output_checks.hpp"
#include "connectors/declaration/page_object_checks.hpp"
#include "connectors/declaration/tombstones.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors {

namespace {

namespace json = platform::json;

constexpr std::string_view kHttpsScheme = "https://";

// Format 2 written as the one digit: 2.0, 2e0 and "2" are refused.
bool is_format_two(const json::Value* format) {
  return format != nullptr && format->is_number() && format->as_number().text() == "2";
}

// "https://" and a host with an optional port: nothing after the scheme may
// be "/", "?", "@", "#" or white space.
bool is_https_origin(std::string_view url) {
  if (!url.starts_with(kHttpsScheme) || url.size() == kHttpsScheme.size()) return false;
  for (auto s : platform::unicode::Utf8Scalars(url.substr(kHttpsScheme.size()))) {
    if (s.value == '/' || s.value == '?' || s.value == '@' || s.value == '#') return false;
    if (platform::unicode::is_white_space(s.value)) return false;
  }
  return true;
}

// A written example of an array or object input may be a JSON string that
// holds the JSON text; then that text, as written inside the string, is the
// example.
Checked<std::string> written_example(const CatalogInput& input, std::string written, std::string_view place) {
  const InputType type = input_type(input);
  if (type != InputType::Array && type != InputType::Object) return written;
  auto outer = json::parse(written);
  if (!outer || !outer->is_string()) return written;
  const std::string& inner = outer->as_string();
  auto value = json::parse(inner);
  const bool fits = value && (type == InputType::Array ? value->is_array() : value->is_object());
  if (!fits) {
    return std::unexpected(
        problem_at(child_pointer(place, "example"),
                   fmt::format("the exact JSON text of {}", type == InputType::Array ? "an array" : "an object")));
  }
  return inner;
}

}  // namespace

Checked<std::vector<CatalogInput>> apply_written_inputs(std::vector<CatalogInput> inputs,
                                                        const std::vector<WrittenInput>& written,
                                                        std::string_view place) {
  const std::size_t pairs = std::min(inputs.size(), written.size());
  for (std::size_t j = 0; j < pairs; ++j) {
    CatalogInput& input = inputs[j];
    const std::string p = child_pointer(place, j);
    if (written[j].example) {
      auto example = written_example(input, *written[j].example, p);
      if (!example) return std::unexpected(std::move(example.error()));
      input.example_json = std::move(*example);
    }
    if (written[j].default_value) input.default_json = written[j].default_value;
    auto children =
        apply_written_inputs(std::move(input.item_properties), written[j].children, child_pointer(p, "children"));
    if (!children) return std::unexpected(std::move(children.error()));
    input.item_properties = std::move(*children);
  }
  return inputs;
}

Checked<ConnectorDeclaration> load_declaration(std::string_view text) {
  auto parsed = json::parse(text, {.duplicates = json::DuplicateMembers::KeepLast});
  if (!parsed) return std::unexpected(reader_problem("/", parsed.error()));
  if (!parsed->is_object()) return std::unexpected(problem_at("/", "a connector file is a JSON object"));
  if (!is_format_two(parsed->get("format"))) {
    return std::unexpected(problem_at("/format", "a file that declares its catalog is format 2"));
  }

  auto conversion = convert_declaration(std::move(parsed->as_object()));
  if (!conversion) return std::unexpected(std::move(conversion.error()));
  ConnectorDeclaration out;
  out.catalog = std::move(conversion->catalog);
  out.objects = std::move(conversion->objects);
  TopFile& top = conversion->top;
  std::vector<CatalogMethod>& methods = out.catalog.methods;

  auto written = read_written_file(text);
  if (!written) return std::unexpected(std::move(written.error()));
  const std::size_t pairs = std::min(methods.size(), written->methods.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (written->methods[i].example) methods[i].example_input = written->methods[i].example;
    auto inputs = apply_written_inputs(std::move(methods[i].inputs), written->methods[i].inputs,
                                       child_pointer(child_pointer("/methods", i), "inputs"));
    if (!inputs) return std::unexpected(std::move(inputs.error()));
    methods[i].inputs = std::move(*inputs);
  }

  if (top.version == 0) return std::unexpected(problem_at("/version", "starts at 1"));
  const CredentialKind credential = out.catalog.credential_shape;
  if (credential == CredentialKind::InstanceUrlToken || credential == CredentialKind::InstanceUrlKeySecret) {
    if (top.base_url) {
      return std::unexpected(problem_at("/base_url", "an instance URL vendor reads its origin from the connection"));
    }
  } else {
    if (!top.base_url || !is_https_origin(*top.base_url)) {
      return std::unexpected(problem_at("/base_url", "an https:// origin with no path, query or credentials"));
    }
    out.base_url = std::move(*top.base_url);
  }

  auto headers = check_extra_headers(top.headers, methods.empty() ? nullptr : &*methods.front().auth);
  if (!headers) return std::unexpected(std::move(headers.error()));
  out.headers = std::move(*headers);
  auto test = check_connection_test(top.test, credential, methods);
  if (!test) return std::unexpected(std::move(test.error()));
  out.test = std::move(*test);
  if (top.miss && !top.miss->is_null()) {
    auto miss = check_answer_match(*top.miss, "/miss");
    if (!miss) return std::unexpected(std::move(miss.error()));
    out.miss = std::move(*miss);
  }
  auto errors = check_vendor_errors(top.errors, "/errors");
  if (!errors) return std::unexpected(std::move(errors.error()));
  out.errors = std::move(*errors);
  auto pages = check_pages(top.pages, methods);
  if (!pages) return std::unexpected(std::move(pages.error()));
  out.pages = std::move(*pages);

  out.method_wirings.reserve(top.methods.size());
  out.extraction.provider_id = out.catalog.id;
  for (std::size_t i = 0; i < top.methods.size(); ++i) {
    auto wiring = read_method_wiring(top.methods[i], child_pointer("/methods", i), methods);
    if (!wiring) return std::unexpected(std::move(wiring.error()));
    out.method_wirings.push_back(std::move(wiring->wiring));
    out.extraction.results.push_back(std::move(wiring->extraction));
  }
  for (const CatalogMethod& method : methods) {
    auto clashes = check_wire_field_clashes(*method.auth, out.method_wirings);
    if (!clashes) return std::unexpected(std::move(clashes.error()));
  }
  auto tombstones = read_tombstones(top.tombstones, "/tombstones", methods, top.version);
  if (!tombstones) return std::unexpected(std::move(tombstones.error()));
  out.tombstones = std::move(*tombstones);
  auto outputs = check_outputs(top.outputs, "/outputs");
  if (!outputs) return std::unexpected(std::move(outputs.error()));
  out.extraction.outputs = std::move(*outputs);

  out.version = top.version;
  out.tier = top.tier;
  out.resend = top.resend;
  return out;
}

}  // namespace korvell::connectors
