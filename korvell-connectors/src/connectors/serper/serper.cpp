#include "connectors/serper/serper.hpp"

#include <cmath>
#include <limits>

#include "connector_kit/declared_binding.hpp"
#include "connectors/ai_answer/ai_answer.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kRowResults = 10;
constexpr std::size_t kRowReviews = 20;
constexpr std::int64_t kMaxLimit = 500;

const json::Value* member(const json::Value& value, std::string_view key) {
  return value.is_object() ? value.as_object().find(key) : nullptr;
}

bool blank_text(const json::Value& value) {
  return value.is_string() && platform::unicode::trim(value.as_string()).empty();
}

void copy_inputs(json::Object& body, const json::Value& inputs, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    const json::Value* value = member(inputs, key);
    if (value != nullptr && !value->is_null() && !blank_text(*value)) body.set(std::string(key), *value);
  }
}

// A whole limit above 500 is sent as 500; a negative one goes as given.
void cap_limit(json::Object& body) {
  json::Value* limit = body.find("limit");
  if (limit == nullptr || !limit->is_number()) return;
  const json::Number& number = limit->as_number();
  std::optional<std::int64_t> whole = number.as_i64();
  if (!whole) {
    const double read = number.as_f64();
    if (std::isfinite(read) && std::trunc(read) == read && std::fabs(read) <= 9007199254740992.0) {
      whole = static_cast<std::int64_t>(read);
    }
  }
  if (!whole || *whole < 0) return;
  *limit = json::Value(std::min(*whole, kMaxLimit));
}

// Drops items from the end until the list's compact text fits one cell; one
// item always stays.
void fit_cell_budget(json::Array& items) {
  while (items.size() > 1 && json::write(json::Value(items)).size() > kSerperCellBudgetBytes) items.pop_back();
}

json::Object record_head(std::string_view method_id) {
  json::Object record;
  record.append("provider", "serper");
  record.append("operation", method_id);
  return record;
}

json::Value row_answer(std::string_view method_id, const json::Value& answer, std::string_view list_key,
                       std::initializer_list<std::string_view> lifted) {
  json::Object record = record_head(method_id);
  json::Array kept;
  if (const json::Value* list = member(answer, list_key); list != nullptr && list->is_array()) {
    const json::Array& items = list->as_array();
    kept.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), kRowResults)));
  }
  if (kept.empty()) {
    record.append(std::string(list_key), json::Array{});
    return json::Value(std::move(record));
  }
  fit_cell_budget(kept);
  for (std::string_view key : lifted) {
    if (const json::Value* value = member(kept.front(), key); value != nullptr && !value->is_null()) {
      record.append(std::string(key), *value);
    }
  }
  std::uint64_t next = 2;
  if (const json::Value* page = ai::member_at(answer, {"searchParameters", "page"})) {
    if (auto read = ai::unsigned_integer(page)) {
      next = *read == std::numeric_limits<std::uint64_t>::max() ? *read : *read + 1;
    }
  }
  record.append("next_page", next);
  record.append(std::string(list_key), std::move(kept));
  return json::Value(std::move(record));
}

json::Value reviews_row_answer(std::string_view method_id, const json::Value& answer) {
  json::Object record = record_head(method_id);
  json::Array kept;
  if (const json::Value* list = member(answer, "reviews"); list != nullptr && list->is_array()) {
    const json::Array& items = list->as_array();
    for (std::size_t i = 0; i < items.size() && i < kRowReviews; ++i) {
      json::Value review = serper_compact_review(items[i]);
      if (const json::Value* date = member(items[i], "date")) review.as_object().append("date", *date);
      kept.push_back(std::move(review));
    }
  }
  fit_cell_budget(kept);
  record.append("reviews_returned", static_cast<std::uint64_t>(kept.size()));
  if (const json::Value* token = member(answer, "nextPageToken");
      !kept.empty() && token != nullptr && token->is_string() && !blank_text(*token)) {
    record.append("next_page_token", *token);
  }
  record.append("reviews", std::move(kept));
  return json::Value(std::move(record));
}

model::ModelError invalid(std::string_view label) { return model::ModelError::invalid_value(std::string(label)); }

}  // namespace

model::ModelResult<json::Value> serper_request_body(std::string_view method_id, const json::Value& inputs) {
  json::Object body;
  if (method_id == "search" || method_id == "search_row" || method_id == "maps" || method_id == "maps_row") {
    auto q = connector_kit::required_text_field(inputs, "q");
    if (!q) return std::unexpected(std::move(q.error()));
    body.append("q", std::move(*q));
    if (method_id.starts_with("search")) {
      copy_inputs(body, inputs, {"page", "num", "gl", "hl"});
    } else {
      copy_inputs(body, inputs, {"page", "ll", "gl", "hl"});
    }
    return json::Value(std::move(body));
  }
  if (method_id != "reviews" && method_id != "reviews_row") return std::unexpected(invalid("serper operation"));
  auto place = connector_kit::required_text_field(inputs, "placeId");
  if (!place) return std::unexpected(std::move(place.error()));
  body.append("placeId", std::move(*place));
  copy_inputs(body, inputs, {"cid", "hl", "limit"});
  cap_limit(body);
  if (method_id == "reviews_row") {
    copy_inputs(body, inputs, {"nextPageToken"});
  } else if (const json::Value* cursor = member(inputs, "cursor"); cursor != nullptr && cursor->is_string()) {
    body.set("nextPageToken", *cursor);
  }
  return json::Value(std::move(body));
}

json::Value serper_compact_review(const json::Value& review) {
  json::Object out;
  if (!review.is_object()) return json::Value(std::move(out));
  const json::Object& fields = review.as_object();
  if (const json::Value* rating = fields.find("rating")) out.append("rating", *rating);
  if (const json::Value* snippet = fields.find("snippet")) {
    out.append("snippet", *snippet);
  } else if (const json::Value* text = fields.find("text")) {
    out.append("snippet", *text);
  }
  if (const json::Value* date = fields.find("isoDate")) out.append("isoDate", *date);
  if (const json::Value* name = ai::member_at(review, {"user", "name"})) {
    out.append("author", *name);
  } else if (const json::Value* author = fields.find("author")) {
    out.append("author", *author);
  }
  return json::Value(std::move(out));
}

std::optional<json::Value> shape_serper_answer(std::string_view method_id, const json::Value& answer) {
  if (method_id == "search_row") return row_answer(method_id, answer, "organic", {"title", "link", "snippet"});
  if (method_id == "maps_row") {
    return row_answer(method_id, answer, "places",
                      {"title", "address", "phoneNumber", "website", "rating", "ratingCount", "placeId"});
  }
  if (method_id == "reviews_row") return reviews_row_answer(method_id, answer);
  if (method_id == "search" || method_id == "maps") {
    json::Object record = record_head(method_id);
    const std::string key = method_id == "search" ? "organic" : "places";
    if (const json::Value* list = member(answer, key)) record.append(key, *list);
    return json::Value(std::move(record));
  }
  if (method_id == "reviews") {
    json::Object record = record_head(method_id);
    const json::Value* list = member(answer, "reviews");
    if (list != nullptr && list->is_array()) {
      json::Array reviews;
      for (const json::Value& review : list->as_array()) reviews.push_back(serper_compact_review(review));
      record.append("reviews", std::move(reviews));
    } else {
      record.append("reviews", list != nullptr ? *list : json::Value(json::Array{}));
    }
    if (const json::Value* token = member(answer, "nextPageToken")) record.append("nextPageToken", *token);
    return json::Value(std::move(record));
  }
  return std::nullopt;
}

model::ModelResult<NextPage> serper_next_page(connector_kit::Pagination style, const ListPageToken& current,
                                              const json::Value& answer) {
  using connector_kit::Pagination;
  switch (style) {
    case Pagination::None:
      return connector_kit::EndOfList{};
    case Pagination::Offset:
      return std::unexpected(invalid("serper pagination model"));
    case Pagination::Page: {
      const auto* page = std::get_if<connector_kit::PageNumber>(&current);
      if (page == nullptr) return std::unexpected(invalid("serper page token"));
      if (auto checked = check_list_page_token(current); !checked) return std::unexpected(std::move(checked.error()));
      const json::Value* list = nullptr;
      for (std::string_view key : {"organic", "places", "reviews"}) {
        if ((list = member(answer, key)) != nullptr) break;
      }
      if (list == nullptr || !list->is_array()) return std::unexpected(invalid("serper pagination response"));
      if (list->as_array().empty()) return connector_kit::EndOfList{};
      if (page->page == std::numeric_limits<std::uint32_t>::max()) return std::unexpected(invalid("serper page token"));
      return ListPageToken(connector_kit::PageNumber{page->page + 1});
    }
    case Pagination::Cursor: {
      if (auto checked = check_list_page_token(current); !checked) return std::unexpected(std::move(checked.error()));
      if (!answer.is_object()) return std::unexpected(invalid("serper pagination response"));
      const json::Value* reviews = member(answer, "reviews");
      if (reviews == nullptr) {
        if (answer.as_object().empty()) return std::unexpected(invalid("serper pagination response"));
        return connector_kit::EndOfList{};
      }
      if (!reviews->is_array()) return std::unexpected(invalid("serper pagination response"));
      const json::Value* token = member(answer, "nextPageToken");
      if (token == nullptr || !token->is_string() || reviews->as_array().empty() || blank_text(*token)) {
        return connector_kit::EndOfList{};
      }
      auto next = cursor_token_from_text(token->as_string());
      if (!next) return std::unexpected(std::move(next.error()));
      return std::move(*next);
    }
  }
  return connector_kit::EndOfList{};
}

model::ModelResult<std::optional<json::Value>> SerperProvider::build_body(std::string_view method_id,
                                                                          const json::Value& inputs) const {
  auto body = serper_request_body(method_id, inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

model::ModelResult<std::optional<json::Value>> SerperProvider::shape_answer(std::string_view method_id, std::uint16_t,
                                                                            const json::Value& answer) const {
  return shape_serper_answer(method_id, answer);
}

model::ModelResult<std::optional<NextPage>> SerperProvider::next_page(connector_kit::Pagination style,
                                                                      const ListPageToken& current,
                                                                      const json::Value& answer) const {
  auto next = serper_next_page(style, current, answer);
  if (!next) return std::unexpected(std::move(next.error()));
  return std::optional<NextPage>(std::move(*next));
}

}  // namespace korvell::connectors
