#include "connectors/declaration/method_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "connectors/declaration/connection_checks.hpp"
#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/output_checks.hpp"
#include "connectors/declaration/path_rules.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxExtraHeaders = 4;
constexpr std::string_view kUnsentHeader = "a header the request does not already send";
constexpr std::string_view kHeaderValue = "a value with no control characters";

bool contains_braced(std::string_view path, std::string_view name) {
  return path.find(fmt::format("{{{}}}", name)) != std::string_view::npos;
}

bool carries_body(HttpVerb verb) { return verb == HttpVerb::Post || verb == HttpVerb::Put || verb == HttpVerb::Patch; }

bool has_control_character(std::string_view text) {
  for (auto s : platform::unicode::Utf8Scalars(text)) {
    if (s.value < 0x20 || (s.value >= 0x7F && s.value <= 0x9F)) return true;
  }
  return false;
}

WirePlace wire_place_of(PlacementPlace place) {
  switch (place) {
    case PlacementPlace::Query:
      return WirePlace::Query;
    case PlacementPlace::Path:
      return WirePlace::Path;
    default:
      return WirePlace::Body;
  }
}

// The fit of one method (or the connection test) with the placed connection
// fields; `verb_place` and `path_place` are where a misfit is reported.
Checked<void> check_method_placements(const ProviderAuth& auth, HttpVerb verb, std::string_view path,
                                      const std::vector<CatalogInput>& inputs, std::string_view verb_place,
                                      std::string_view path_place, std::string_view inputs_place) {
  for (const connector_kit::FieldPlacement& p : field_placements(auth)) {
    const PlacementPlace in = place_of(p);
    const std::string_view name = placement_name(p);
    if (in == PlacementPlace::Header || in == PlacementPlace::Basic) continue;
    if (in == PlacementPlace::Body && !carries_body(verb)) {
      return std::unexpected(
          problem_at(std::string(verb_place), "a connection field in the body needs POST, PUT or PATCH"));
    }
    if (in == PlacementPlace::Path && !contains_braced(path, name)) {
      return std::unexpected(
          problem_at(std::string(path_place), fmt::format("has no `{{{}}}` for its connection field", name)));
    }
    const bool clash =
        std::any_of(inputs.begin(), inputs.end(), [&](const CatalogInput& input) { return input.key == name; });
    if (clash) {
      return std::unexpected(
          problem_at(std::string(inputs_place), fmt::format("`{}` is also where a connection field goes", name)));
    }
  }
  return {};
}

}  // namespace

std::vector<std::string_view> path_placeholders(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t open = path.find('{');
  while (open != std::string_view::npos) {
    const std::size_t next_open = path.find('{', open + 1);
    const std::string_view piece =
        path.substr(open + 1, next_open == std::string_view::npos ? std::string_view::npos : next_open - open - 1);
    const std::size_t close = piece.find('}');
    if (close != std::string_view::npos) out.push_back(piece.substr(0, close));
    open = next_open;
  }
  return out;
}

Checked<std::vector<std::pair<std::string, std::string>>> check_extra_headers(
    const std::map<std::string, std::string>& headers, const ProviderAuth* auth) {
  if (headers.size() > kMaxExtraHeaders) return std::unexpected(problem_at("/headers", "at most 4"));
  std::vector<std::string> reserved;
  if (const auto* header = auth != nullptr ? std::get_if<connector_kit::HeaderAuth>(auth) : nullptr) {
    reserved.push_back(platform::unicode::ascii_lower(header->name));
  }
  if (auth != nullptr) {
    for (const connector_kit::FieldPlacement& p : field_placements(*auth)) {
      if (place_of(p) == PlacementPlace::Header) reserved.push_back(platform::unicode::ascii_lower(placement_name(p)));
    }
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, value] : headers) {
    const std::string place = child_pointer("/headers", name);
    const std::string lower = platform::unicode::ascii_lower(name);
    if (!is_header_token(name) || std::find(reserved.begin(), reserved.end(), lower) != reserved.end() ||
        is_reserved_header(name)) {
      return std::unexpected(problem_at(place, std::string(kUnsentHeader)));
    }
    if (platform::unicode::trim(value).empty() || has_control_character(value)) {
      return std::unexpected(problem_at(place, std::string(kHeaderValue)));
    }
    reserved.push_back(lower);
    out.emplace_back(name, value);
  }
  return out;
}

Checked<std::optional<ConnectionTest>> check_connection_test(const std::optional<platform::json::Value>& test,
                                                             CredentialKind credential,
                                                             const std::vector<CatalogMethod>& methods) {
  const bool present = test && !test->is_null();
  if (credential == CredentialKind::Fields && !present) {
    return std::unexpected(problem_at("/test", "a fields connection names its connection test"));
  }
  if (credential != CredentialKind::Fields) {
    if (present) return std::unexpected(problem_at("/test", "only a fields connection names a test"));
    return std::optional<ConnectionTest>();
  }
  auto read = read_test_file(*test, kDocument);
  if (!read) return std::unexpected(reader_problem("/test", read.error()));
  if (methods.empty()) return std::unexpected(problem_at("/methods", "a fields connection has a method to sign"));
  if (!is_request_path(read->path)) {
    return std::unexpected(problem_at("/test/path", std::string(kRequestPathRule)));
  }
  const ProviderAuth& auth = *methods.front().auth;
  const auto placements = field_placements(auth);
  for (std::string_view name : path_placeholders(read->path)) {
    const bool filled = std::any_of(placements.begin(), placements.end(), [&](const connector_kit::FieldPlacement& p) {
      return place_of(p) == PlacementPlace::Path && placement_name(p) == name;
    });
    if (!filled) return std::unexpected(problem_at("/test/path", fmt::format("nothing fills {{{}}}", name)));
  }
  // The test is held to the placements as a method without inputs.
  auto fits = check_method_placements(auth, read->verb, read->path, {}, "/test", "/test", "/test");
  if (!fits) return std::unexpected(std::move(fits.error()));
  return std::optional<ConnectionTest>(ConnectionTest{read->verb, std::move(read->path)});
}

Checked<void> check_field_placements(const ProviderAuth& auth, const std::vector<CatalogMethod>& methods) {
  if (!is_fields_auth(auth)) return {};
  for (std::size_t i = 0; i < methods.size(); ++i) {
    const std::string m = child_pointer("/methods", i);
    auto fits = check_method_placements(auth, methods[i].verb, methods[i].path, methods[i].inputs,
                                        child_pointer(m, "verb"), child_pointer(m, "path"), child_pointer(m, "inputs"));
    if (!fits) return fits;
  }
  return {};
}

Checked<ReadWiring> read_method_wiring(const platform::json::Value& method, std::string_view place,
                                       const std::vector<CatalogMethod>& methods) {
  auto read = read_method_file(method, kDocument);
  if (!read) return std::unexpected(reader_problem(std::string(place), read.error()));
  auto found = std::find_if(methods.begin(), methods.end(), [&](const CatalogMethod& m) { return m.id == read->id; });
  if (found == methods.end()) return std::unexpected(problem_at(std::string(place), "missing field `id`"));
  const CatalogMethod& m = *found;
  const auto placements = m.auth ? field_placements(*m.auth) : std::span<const connector_kit::FieldPlacement>();

  MethodWiring wiring;
  wiring.id = std::move(read->id);
  const std::string fields_place = child_pointer(place, "fields");
  for (std::size_t j = 0; j < read->fields.size(); ++j) {
    const std::string fp = child_pointer(fields_place, j);
    auto field = read_field_file(read->fields[j], kDocument);
    if (!field) return std::unexpected(reader_problem(fp, field.error()));
    if (field->in == WirePlace::Body && !carries_body(m.verb)) {
      return std::unexpected(problem_at(fp, fmt::format("a {} request has no body", word_of(m.verb))));
    }
    auto kind = read_wire_kind(field->kind, kDocument);
    if (!kind) return std::unexpected(reader_problem(child_pointer(fp, "kind"), kind.error()));
    if (const auto* choice = std::get_if<connector_kit::WireChoice>(&*kind);
        choice != nullptr && choice->allowed.empty()) {
      return std::unexpected(problem_at(child_pointer(fp, "kind"), "a choice needs at least one value"));
    }
    std::string wire = field->wire.value_or(field->input);
    wiring.fields.push_back(DeclaredField{std::move(*kind), std::move(field->input), std::move(wire),
                                          static_cast<std::uint8_t>(field->in)});
  }
  for (const DeclaredField& f : wiring.fields) {
    if (wire_place(f) == WirePlace::Path && !contains_braced(m.path, f.wire_name)) {
      return std::unexpected(problem_at(fields_place, fmt::format("the path names no {{{}}}", f.wire_name)));
    }
  }
  for (std::string_view name : path_placeholders(m.path)) {
    const bool by_field = std::any_of(wiring.fields.begin(), wiring.fields.end(), [&](const DeclaredField& f) {
      return wire_place(f) == WirePlace::Path && f.wire_name == name;
    });
    const bool by_placement =
        std::any_of(placements.begin(), placements.end(), [&](const connector_kit::FieldPlacement& p) {
          return place_of(p) == PlacementPlace::Path && placement_name(p) == name;
        });
    if (!by_field && !by_placement) {
      return std::unexpected(problem_at(fields_place, fmt::format("no path field fills {{{}}}", name)));
    }
  }
  wiring.unmet = read->unmet.value_or("inputs");
  ResultExtraction extraction;
  extraction.name = wiring.id;
  if (read->within) {
    auto within = json_pointer(std::move(*read->within), child_pointer(place, "within"));
    if (!within) return std::unexpected(std::move(within.error()));
    extraction.within = std::move(*within);
  }
  auto outputs = check_outputs(read->outputs, child_pointer(place, "outputs"));
  if (!outputs) return std::unexpected(std::move(outputs.error()));
  extraction.outputs = std::move(*outputs);
  return ReadWiring{std::move(wiring), std::move(extraction)};
}

Checked<void> check_wire_field_clashes(const ProviderAuth& auth, const std::vector<MethodWiring>& wirings) {
  const auto placements = field_placements(auth);
  for (std::size_t j = 0; j < wirings.size(); ++j) {
    for (const DeclaredField& f : wirings[j].fields) {
      const bool clash = std::any_of(placements.begin(), placements.end(), [&](const connector_kit::FieldPlacement& p) {
        const PlacementPlace in = place_of(p);
        return in != PlacementPlace::Header && in != PlacementPlace::Basic && wire_place_of(in) == wire_place(f) &&
               placement_name(p) == f.wire_name;
      });
      if (clash) {
        return std::unexpected(problem_at(child_pointer(child_pointer("/methods", j), "fields"),
                                          fmt::format("`{}` is also where a connection field goes", f.wire_name)));
      }
    }
  }
  return {};
}

}  // namespace korvell::connectors
