#include "connectors/declaration/conversion.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "connectors/declaration/connection_checks.hpp"
#include "connectors/declaration/input_checks.hpp"
#include "connectors/declaration/method_checks.hpp"
#include "connectors/declaration/output_checks.hpp"
#include "connectors/declaration/page_object_checks.hpp"
#include "connectors/declaration/path_rules.hpp"
#include "connectors/declaration/result_checks.hpp"

namespace korvell::connectors {

namespace {

constexpr std::uint64_t kMaxTimeoutMs = 300'000;
// A count without a window counts per minute.
constexpr std::uint32_t kMinuteMs = 60'000;

constexpr std::array<std::string_view, 10> kCatalogKeys = {"name",       "category",     "logo",    "rate_limit",
                                                           "timeout_ms", "long_running", "results", "objects",
                                                           "credential", "connection"};
constexpr std::array<std::string_view, 16> kMethodCatalogKeys = {
    "label",  "description", "kind",          "verb",         "path",    "pagination", "result_path", "rate_limit",
    "inputs", "one_of",      "output_fields", "output_paths", "example", "logo",       "result",      "success"};

// Lowercase letters, digits and "_", starting with a letter.
bool is_provider_id(std::string_view id) {
  if (id.empty() || id.front() < 'a' || id.front() > 'z') return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// What step 2 notes of one raw method before its keys are split.
struct MethodNote {
  std::optional<std::string> id;
  json::Value catalog;
};

void note_query_inputs(const json::Value& method, const std::string& id, QueryInputs& query,
                       QueryInputs& number_query) {
  const json::Value* fields = method.get("fields");
  if (fields == nullptr || !fields->is_array()) return;
  for (const json::Value& field : fields->as_array()) {
    const json::Value* in = field.get("in");
    const json::Value* input = field.get("input");
    if (in == nullptr || !in->is_string() || in->as_string() != "query") continue;
    if (input == nullptr || !input->is_string()) continue;
    query.emplace_back(id, input->as_string());
    const json::Value* kind = field.get("kind");
    if (kind != nullptr && kind->is_string() &&
        (kind->as_string() == "id" || kind->as_string() == "number" || kind->as_string() == "integer")) {
      number_query.emplace_back(id, input->as_string());
    }
  }
}

}  // namespace

json::Object take_keys(json::Value& object, std::span<const std::string_view> keys) {
  json::Object taken;
  if (!object.is_object()) return taken;
  std::vector<json::Object::Member> members(object.as_object().begin(), object.as_object().end());
  for (std::string_view key : keys) {
    auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
    if (found == members.end()) continue;
    taken.append(std::move(found->first), std::move(found->second));
    if (found != members.end() - 1) *found = std::move(members.back());
    members.pop_back();
  }
  json::Object rest;
  for (auto& [name, value] : members) rest.append(std::move(name), std::move(value));
  object = json::Value(std::move(rest));
  return taken;
}

Checked<std::optional<RateLimit>> check_rate_limit(const RateFile& rate, std::string_view prefix) {
  if (rate.requests_per_minute == 0u) {
    return std::unexpected(problem_at(child_pointer(prefix, "requests_per_minute"), "from 1"));
  }
  if (rate.window_ms == 0u) return std::unexpected(problem_at(child_pointer(prefix, "window_ms"), "from 1"));
  if (!rate.requests_per_minute) return std::optional<RateLimit>();
  return std::optional<RateLimit>(RateLimit{*rate.requests_per_minute, rate.window_ms.value_or(kMinuteMs)});
}

Checked<Conversion> convert_declaration(json::Object document) {
  json::Value rest(std::move(document));
  json::Value catalog_keys(take_keys(rest, kCatalogKeys));

  std::vector<MethodNote> notes;
  QueryInputs query_inputs;
  QueryInputs number_query_inputs;
  if (json::Value* methods = rest.as_object().find("methods"); methods != nullptr && methods->is_array()) {
    for (json::Value& method : methods->as_array()) {
      MethodNote note;
      if (const json::Value* id = method.get("id"); id != nullptr && id->is_string()) note.id = id->as_string();
      note_query_inputs(method, note.id.value_or(""), query_inputs, number_query_inputs);
      note.catalog = json::Value(take_keys(method, kMethodCatalogKeys));
      notes.push_back(std::move(note));
    }
  }

  auto top = read_top_file(rest, kDocument);
  if (!top) return std::unexpected(reader_problem("/", top.error()));
  if (!is_provider_id(top->provider)) {
    return std::unexpected(problem_at("/provider", "lowercase letters, digits and `_`, starting with a letter"));
  }
  auto file = read_catalog_file(catalog_keys, kDocument);
  if (!file) return std::unexpected(reader_problem("/", file.error()));

  auto connection = check_connection_fields(file->credential, std::move(file->connection));
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto read = read_auth(top->auth);
  if (!read) return std::unexpected(std::move(read.error()));
  auto auth = check_auth(std::move(*read), connection->credential, connection->fields, top->provider);
  if (!auth) return std::unexpected(std::move(auth.error()));

  if (file->timeout_ms && (*file->timeout_ms < 1 || *file->timeout_ms > kMaxTimeoutMs)) {
    return std::unexpected(problem_at("/timeout_ms", fmt::format("from 1 to {}", kMaxTimeoutMs)));
  }
  std::optional<RateLimit> rate_limit;
  if (file->rate_limit) {
    auto checked = check_rate_limit(*file->rate_limit, "/rate_limit");
    if (!checked) return std::unexpected(std::move(checked.error()));
    rate_limit = *checked;
  }
  auto results = convert_results(file->results);
  if (!results) return std::unexpected(std::move(results.error()));

  std::vector<ObjectFile> objects;
  std::vector<std::string> object_names;
  for (std::size_t i = 0; i < file->objects.size(); ++i) {
    auto object = read_object_file(file->objects[i], kDocument);
    if (!object) return std::unexpected(reader_problem(child_pointer("/objects", i), object.error()));
    object_names.push_back(object->name);
    objects.push_back(std::move(*object));
  }

  Conversion out;
  CatalogProvider& entry = out.catalog;
  entry.methods.reserve(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::string m = child_pointer("/methods", i);
    if (!notes[i].id) return std::unexpected(problem_at(m, "missing field `id`"));
    const std::string& id = *notes[i].id;
    const bool repeated = std::any_of(entry.methods.begin(), entry.methods.end(),
                                      [&](const CatalogMethod& earlier) { return earlier.id == id; });
    if (repeated) return std::unexpected(problem_at(child_pointer(m, "id"), fmt::format("`{}` is declared twice", id)));
    auto catalog = read_method_catalog_file(notes[i].catalog, kDocument);
    if (!catalog) return std::unexpected(reader_problem(m, catalog.error()));

    CatalogMethod method;
    if (catalog->result) {
      auto found = results->find(*catalog->result);
      if (found == results->end()) {
        return std::unexpected(
            problem_at(child_pointer(m, "result"), fmt::format("`{}` is not a key of results", *catalog->result)));
      }
      method.result = found->second;
    }
    if (!is_request_path(catalog->path)) {
      return std::unexpected(problem_at(child_pointer(m, "path"), std::string(kRequestPathRule)));
    }
    if (catalog->result_path) {
      auto result_path = check_result_path(m, std::move(*catalog->result_path));
      if (!result_path) return std::unexpected(std::move(result_path.error()));
      method.result_path = std::move(*result_path);
    }
    method.rate_limit = rate_limit;
    if (catalog->rate_limit) {
      auto own = check_rate_limit(*catalog->rate_limit, child_pointer(m, "rate_limit"));
      if (!own) return std::unexpected(std::move(own.error()));
      method.rate_limit = *own;
    }
    auto inputs = check_inputs(std::move(catalog->inputs), child_pointer(m, "inputs"), object_names);
    if (!inputs) return std::unexpected(std::move(inputs.error()));
    method.inputs = std::move(*inputs);
    method.one_of = std::move(catalog->one_of);
    method.output_fields = std::move(catalog->output_fields);
    if (catalog->example) method.example_input = json_text(*catalog->example);
    auto output_paths = json_pointer_list(std::move(catalog->output_paths), child_pointer(m, "output_paths"));
    if (!output_paths) return std::unexpected(std::move(output_paths.error()));
    method.output_paths = std::move(*output_paths);
    method.logo_key = std::move(catalog->logo);
    if (catalog->success) {
      method.answer.success_class = catalog->success->answer_class;
      method.answer.success_text = std::move(catalog->success->text);
    }
    method.auth = *auth;
    method.id = id;
    method.label = std::move(catalog->label);
    method.description = std::move(catalog->description);
    method.path = std::move(catalog->path);
    method.kind = catalog->kind;
    method.verb = catalog->verb;
    method.pagination = catalog->pagination;
    entry.methods.push_back(std::move(method));
  }

  auto placements = check_field_placements(*auth, entry.methods);
  if (!placements) return std::unexpected(std::move(placements.error()));

  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto object = check_object(std::move(objects[i]), child_pointer("/objects", i), top->provider, entry.methods,
                               query_inputs, number_query_inputs);
    if (!object) return std::unexpected(std::move(object.error()));
    out.objects.push_back(std::move(*object));
  }

  entry.request_timeout_ms = file->timeout_ms;
  entry.rate_limit = rate_limit;
  entry.id = top->provider;
  entry.display_name = std::move(file->name);
  entry.category = std::move(file->category);
  entry.logo_key = std::move(file->logo);
  entry.connection_fields = std::move(connection->fields);
  entry.long_running = file->long_running;
  entry.credential_shape = connection->credential;
  out.top = std::move(*top);
  return out;
}

}  // namespace korvell::connectors
