#include "connectors/exa/answer_reading.hpp"

#include <algorithm>

#include "model/json_pointer_lookup.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors::exa {

namespace {

namespace json = platform::json;

constexpr std::size_t kUrlBytes = 2048;
constexpr std::size_t kTitleBytes = 2048;
constexpr std::size_t kSearchFieldBytes = 2048;
constexpr std::size_t kPageTextBytes = 60000;
constexpr std::size_t kSummaryBytes = 8000;
constexpr std::size_t kSubpageTextBytes = 8000;
constexpr std::size_t kMaxSubpages = 10;
constexpr std::size_t kErrorTagBytes = 64;
constexpr std::string_view kUnknownCrawlError = "CRAWL_UNKNOWN_ERROR";

model::ModelError bad_response() { return model::ModelError::invalid_value("exa response"); }

std::string capped(std::string_view text, std::size_t limit) {
  return std::string(platform::unicode::truncate_bytes(text, limit));
}

json::Object read_answer(const json::Object& answer) {
  std::vector<std::string> sources;
  if (const json::Value* citations = answer.find("citations"); citations != nullptr && citations->is_array()) {
    for (const json::Value& citation : citations->as_array()) {
      if (citation.is_object()) push_source_url(sources, citation.get("url"));
    }
  }
  json::Array listed;
  for (std::string& s : sources) listed.emplace_back(std::move(s));
  json::Object out;
  out.set("answer", *answer.find("answer"));
  out.set("sources", json::Value(std::move(listed)));
  return out;
}

json::Object search_row(const json::Value& result) {
  json::Object row;
  if (!result.is_object()) return row;
  for (std::string_view key : {"url", "title", "publishedDate", "author", "score"}) {
    const json::Value* v = result.get(key);
    if (v == nullptr) continue;
    if (v->is_string()) {
      row.set(std::string(key), capped(v->as_string(), kSearchFieldBytes));
    } else if (v->is_null() || v->is_number()) {
      row.set(std::string(key), *v);
    }
  }
  return row;
}

json::Object page_row(const json::Value& result) {
  json::Object row;
  copy_capped_text(result, "url", kUrlBytes, row);
  copy_capped_text(result, "title", kTitleBytes, row);
  copy_capped_text(result, "text", kPageTextBytes, row);
  copy_capped_text(result, "summary", kSummaryBytes, row);
  const json::Value* subpages = result.get("subpages");
  if (subpages != nullptr && subpages->is_array()) {
    json::Array kept;
    const json::Array& all = subpages->as_array();
    for (std::size_t i = 0; i < std::min(all.size(), kMaxSubpages); ++i) {
      json::Object sub;
      copy_capped_text(all[i], "url", kUrlBytes, sub);
      copy_capped_text(all[i], "title", kTitleBytes, sub);
      copy_capped_text(all[i], "text", kSubpageTextBytes, sub);
      kept.emplace_back(std::move(sub));
    }
    row.set("subpages", json::Value(std::move(kept)));
  }
  return row;
}

json::Object crawl_failure_row(const json::Value& status) {
  json::Object row;
  if (const json::Value* id = status.get("id"); id != nullptr && id->is_string()) {
    row.set("url", capped(id->as_string(), kUrlBytes));
  }
  const json::Value* tag = model::lookup_json_pointer(status, "/error/tag");
  row.set("error_tag", tag != nullptr && tag->is_string() ? capped(tag->as_string(), kErrorTagBytes)
                                                          : std::string(kUnknownCrawlError));
  return row;
}

std::expected<json::Object, model::ModelError> read_contents(const json::Object& answer) {
  const json::Value* results = answer.find("results");
  if (results != nullptr && !results->is_array()) results = nullptr;
  const json::Value* statuses = answer.find("statuses");
  if (statuses != nullptr && !statuses->is_array()) statuses = nullptr;
  if (results != nullptr && !results->as_array().empty()) return page_row(results->as_array().front());
  if (statuses != nullptr) {
    for (const json::Value& status : statuses->as_array()) {
      const json::Value* state = status.get("status");
      if (state != nullptr && state->is_string() && state->as_string() == "error") return crawl_failure_row(status);
    }
    return json::Object();
  }
  if (results != nullptr) return json::Object();
  return std::unexpected(bad_response());
}

}  // namespace

void push_source_url(std::vector<std::string>& sources, const json::Value* candidate) {
  if (candidate == nullptr || !candidate->is_string()) return;
  const std::string_view url = platform::unicode::trim(candidate->as_string());
  if (!url.starts_with("https://") && !url.starts_with("http://")) return;
  if (url.size() > kMaxSourceUrlBytes || sources.size() >= kMaxSources) return;
  if (std::find(sources.begin(), sources.end(), url) != sources.end()) return;
  sources.emplace_back(url);
}

void copy_capped_text(const json::Value& source, std::string_view key, std::size_t limit, json::Object& target) {
  const json::Value* v = source.get(key);
  if (v == nullptr || !v->is_string()) return;
  target.set(std::string(key), capped(v->as_string(), limit));
}

std::expected<json::Object, model::ModelError> read_exa_answer(std::string_view operation, const json::Value& answer) {
  if (operation != "answer" && operation != "search" && operation != "contents") {
    return std::unexpected(model::ModelError::invalid_value("exa operation"));
  }
  const json::Object* object = answer.if_object();
  if (operation == "answer") {
    const json::Value* text = object != nullptr ? object->find("answer") : nullptr;
    if (text == nullptr || !(text->is_string() || text->is_object())) return std::unexpected(bad_response());
    return read_answer(*object);
  }
  if (operation == "search") {
    const json::Value* results = object != nullptr ? object->find("results") : nullptr;
    if (results == nullptr || !results->is_array()) return std::unexpected(bad_response());
    json::Array rows;
    for (const json::Value& result : results->as_array()) rows.emplace_back(search_row(result));
    json::Object out;
    out.set("results", json::Value(std::move(rows)));
    return out;
  }
  if (object == nullptr) return std::unexpected(bad_response());
  return read_contents(*object);
}

}  // namespace korvell::connectors::exa
