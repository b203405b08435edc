#include "connectors/blitz/blitz.hpp"

#include <algorithm>
#include <vector>

#include "connectors/ai_answer/ai_answer.hpp"
#include "connectors/blitz/search_input.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxAddressBytes = 2'048;

using Lift = std::pair<std::string_view, std::vector<std::string_view>>;

const std::vector<Lift> kPersonFields = {{"full_name", {"full_name"}},
                                         {"first_name", {"first_name"}},
                                         {"last_name", {"last_name"}},
                                         {"headline", {"headline"}},
                                         {"linkedin_url", {"linkedin_url"}},
                                         {"city", {"location", "city"}},
                                         {"state_code", {"location", "state_code"}},
                                         {"country_code", {"location", "country_code"}}};
const std::vector<Lift> kJobFields = {{"job_title", {"job_title"}},
                                      {"company_name", {"company_name"}},
                                      {"company_domain", {"company_domain"}},
                                      {"company_linkedin_url", {"company_linkedin_url"}}};
const std::vector<Lift> kCompanyFields = {{"name", {"name"}},
                                          {"domain", {"domain"}},
                                          {"website", {"website"}},
                                          {"linkedin_url", {"linkedin_url"}},
                                          {"industry", {"industry"}},
                                          {"size", {"size"}},
                                          {"type", {"type"}},
                                          {"employees_on_linkedin", {"employees_on_linkedin"}},
                                          {"founded_year", {"founded_year"}},
                                          {"city", {"hq", "city"}},
                                          {"country_code", {"hq", "country_code"}}};

std::optional<std::string_view> lookup_key(std::string_view method_id) {
  if (method_id == "find_work_email" || method_id == "find_phone" || method_id == "person_enrichment") {
    return "person_linkedin_url";
  }
  if (method_id == "company_enrichment") return "company_linkedin_url";
  return std::nullopt;
}

bool filled_text(const json::Value& value) {
  return value.is_string() && !platform::unicode::trim(value.as_string()).empty();
}

void lift(json::Object& record, const json::Value& source, const std::vector<Lift>& fields) {
  for (const auto& [key, path] : fields) {
    const json::Value* value = &source;
    for (std::string_view step : path) {
      value = value->is_object() ? value->as_object().find(step) : nullptr;
      if (value == nullptr) break;
    }
    if (value != nullptr && (value->is_bool() || value->is_number() || filled_text(*value))) {
      record.set(std::string(key), *value);
    }
  }
}

bool has_control(std::string_view text) {
  for (const platform::unicode::Scalar scalar : platform::unicode::Utf8Scalars(text)) {
    if (scalar.value < 32 || (scalar.value >= 127 && scalar.value <= 159)) return true;
  }
  return false;
}

}  // namespace

bool is_linkedin_address(std::string_view address) {
  const std::string lowered = platform::unicode::ascii_lower(address);
  std::string_view rest = lowered;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    const std::string_view name = rest.substr(0, scheme);
    if (name != "http" && name != "https") return false;
    rest.remove_prefix(scheme + 3);
  }
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.find('@') != std::string_view::npos) return false;
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (port.starts_with('+')) port.remove_prefix(1);
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    std::uint64_t value = 0;
    for (const char c : port) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value > 65535) return false;
    }
    host = host.substr(0, colon);
  }
  if (host == kLinkedinDomain) return true;
  return host.size() > kLinkedinDomain.size() && host.ends_with(kLinkedinDomain) &&
         host[host.size() - kLinkedinDomain.size() - 1] == '.';
}

std::optional<model::ModelResult<json::Value>> blitz_request_body(std::string_view method_id,
                                                                  const json::Value& inputs) {
  if (auto search = blitz::blitz_search_request_body(method_id, inputs)) return search;
  const auto key = lookup_key(method_id);
  if (!key) return std::nullopt;
  const json::Value* given = inputs.is_object() ? inputs.as_object().find(*key) : nullptr;
  const std::string_view address =
      given != nullptr && given->is_string() ? platform::unicode::trim(given->as_string()) : std::string_view();
  if (address.empty() || address.size() > kMaxAddressBytes || has_control(address) || !is_linkedin_address(address)) {
    return model::ModelResult<json::Value>(std::unexpected(model::ModelError::invalid_value(std::string(*key))));
  }
  json::Object body;
  body.append(std::string(*key), address);
  return model::ModelResult<json::Value>(json::Value(std::move(body)));
}

std::optional<json::Value> blitz_lookup_answer(std::string_view method_id, const json::Value& answer) {
  if (!lookup_key(method_id)) return std::nullopt;
  const json::Value* found = ai::member_at(answer, {"found"});
  const bool was_found = found != nullptr && found->is_bool() && found->as_bool();
  if (method_id == "find_work_email") {
    json::Object record;
    record.append("provider", "blitz");
    record.append("operation", method_id);
    record.append("found", was_found);
    if (const json::Value* email = ai::member_at(answer, {"email"}); email != nullptr && filled_text(*email)) {
      record.append("email", *email);
    }
    return json::Value(std::move(record));
  }
  json::Object record = answer.is_object() ? answer.as_object() : json::Object{};
  record.set("provider", "blitz");
  record.set("operation", method_id);
  record.set("found", was_found);
  if (const json::Value* phone = record.find("phone"); phone != nullptr && !filled_text(*phone)) {
    record.swap_remove("phone");
  }
  if (method_id == "person_enrichment") {
    if (const json::Value* person = ai::member_at(answer, {"person"})) {
      lift(record, *person, kPersonFields);
      if (const json::Value* jobs = ai::member_at(*person, {"experiences"});
          jobs != nullptr && jobs->is_array() && !jobs->as_array().empty()) {
        const json::Array& list = jobs->as_array();
        const auto current = std::find_if(list.begin(), list.end(), [](const json::Value& job) {
          const json::Value* now = ai::member_at(job, {"job_is_current"});
          return now != nullptr && now->is_bool() && now->as_bool();
        });
        lift(record, current != list.end() ? *current : list.front(), kJobFields);
      }
    }
  } else if (method_id == "company_enrichment") {
    if (const json::Value* company = ai::member_at(answer, {"company"})) lift(record, *company, kCompanyFields);
  }
  return json::Value(std::move(record));
}

std::optional<json::Value> BlitzProvider::published_input_schema(std::string_view method_id) const {
  return blitz::blitz_input_schema(method_id);
}

model::ModelResult<std::optional<json::Value>> BlitzProvider::build_body(std::string_view method_id,
                                                                         const json::Value& inputs) const {
  auto body = blitz_request_body(method_id, inputs);
  if (!body) return std::optional<json::Value>();
  if (!*body) return std::unexpected(std::move(body->error()));
  return std::optional<json::Value>(std::move(**body));
}

model::ModelResult<std::optional<json::Value>> BlitzProvider::shape_answer(std::string_view method_id, std::uint16_t,
                                                                           const json::Value& answer) const {
  return blitz_lookup_answer(method_id, answer);
}

}  // namespace korvell::connectors
