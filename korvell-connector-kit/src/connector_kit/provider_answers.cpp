#include "connector_kit/provider_answers.hpp"

#include <algorithm>

#include "connector_kit/provider_error_cells.hpp"
#include "connector_kit/result_markers.hpp"
#include "connector_kit/secret_text.hpp"
#include "model/custom_http/request_values.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

std::size_t digits(std::uint64_t n) {
  std::size_t count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

std::size_t size_of(const json::Value& value) { return json::write(value).size(); }
std::size_t quoted_size(std::string_view text) { return json::quote(text).size(); }

bool reserved(std::string_view key) { return key.starts_with(kReservedPrefix); }

}  // namespace

std::optional<json::Value> fit_answer_to_cell(json::Value answer, const json::Value& kept,
                                              std::span<const std::string> removable) {
  const std::size_t original = size_of(answer);
  if (original <= kAnswerCellLimitBytes) return answer;
  const json::Object* kept_members = kept.if_object();
  if (kept_members == nullptr || !answer.is_object()) return std::nullopt;
  for (const auto& [key, value] : *kept_members) {
    if (key == "provider" || key == "operation" || reserved(key)) continue;
    answer.as_object().set(key, value);
  }
  remove_json_pointers(answer, removable);
  if (!answer.is_object()) return std::nullopt;

  struct Droppable {
    std::string key;
    std::size_t size;
  };
  std::vector<Droppable> droppable;
  for (const auto& [key, value] : answer.as_object()) {
    if (kept_members->contains(key) || key == kHttpStatusKey || reserved(key)) continue;
    droppable.push_back({key, size_of(value)});
  }
  std::stable_sort(droppable.begin(), droppable.end(), [](const auto& a, const auto& b) { return a.size > b.size; });

  // Sizes are tracked by arithmetic; the answer is written out only when the
  // estimate says it fits.
  std::size_t total = size_of(answer);
  std::size_t marker_cost = 23 + digits(original) + 18 + 2;
  json::Object dropped;
  for (const auto& [key, size] : droppable) {
    answer.as_object().swap_remove(key);
    const std::size_t removed = size + quoted_size(key) + 2;
    total = total > removed ? total - removed : 0;
    marker_cost += quoted_size(key) + 1 + digits(size) + (dropped.empty() ? 0 : 1);
    dropped.append(key, json::Value(static_cast<std::uint64_t>(size)));
    if (total + marker_cost > kAnswerCellLimitBytes) continue;
    json::Object marker;
    marker.append("bytes", json::Value(static_cast<std::uint64_t>(original)));
    marker.append("dropped", dropped);
    answer.as_object().set(std::string(kTrimmedKey), std::move(marker));
    if (size_of(answer) <= kAnswerCellLimitBytes) return answer;
    answer.as_object().swap_remove(kTrimmedKey);
  }
  return std::nullopt;
}

void remove_json_path(json::Value& value, std::span<const std::string> segments) {
  if (segments.empty()) return;
  const std::string& head = segments.front();
  const bool last = segments.size() == 1;
  if (json::Object* object = value.is_object() ? &value.as_object() : nullptr) {
    if (head == "*") {
      if (last) {
        *object = json::Object();
      } else {
        for (auto& [key, member] : *object) remove_json_path(member, segments.subspan(1));
      }
    } else if (last) {
      object->swap_remove(head);
    } else if (json::Value* member = object->find(head)) {
      remove_json_path(*member, segments.subspan(1));
    }
  } else if (value.is_array() && head == "*") {
    if (last) {
      value.as_array().clear();
    } else {
      for (auto& element : value.as_array()) remove_json_path(element, segments.subspan(1));
    }
  }
}

void remove_json_pointers(json::Value& value, std::span<const std::string> pointers) {
  for (const auto& pointer : pointers) {
    const std::size_t first = pointer.find('/');
    if (first == std::string::npos) continue;
    std::vector<std::string> segments;
    std::size_t at = first + 1;
    while (true) {
      const std::size_t next = pointer.find('/', at);
      std::string segment = pointer.substr(at, next == std::string::npos ? std::string::npos : next - at);
      std::string unescaped;
      for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '~' && i + 1 < segment.size() && segment[i + 1] == '1') {
          unescaped.push_back('/');
          ++i;
        } else {
          unescaped.push_back(segment[i]);
        }
      }
      std::string restored;
      for (std::size_t i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] == '~' && i + 1 < unescaped.size() && unescaped[i + 1] == '0') {
          restored.push_back('~');
          ++i;
        } else {
          restored.push_back(unescaped[i]);
        }
      }
      segments.push_back(std::move(restored));
      if (next == std::string::npos) break;
      at = next + 1;
    }
    remove_json_path(value, segments);
  }
}

json::Value error_result_cell(const json::Value& answer, ProviderErrorClass error_class) {
  json::Object cell;
  cell.append("error", std::string(provider_error_wire_word(error_class)));
  if (const json::Value* error = answer.get(kErrorKey)) {
    json::Value copy = *error;
    if (error_class == ProviderErrorClass::InvalidInput && copy.is_object()) {
      copy.as_object().set("message", provider_error_message(error_class, std::nullopt));
    }
    cell.append(std::string(kErrorKey), std::move(copy));
  }
  return cell;
}

std::string percent_encode(std::string_view text, bool upper_case) {
  std::string out = model::encode_path_segment(text);
  if (upper_case) return out;
  // Only the two digits after each "%" are letters that change case.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '%') continue;
    for (std::size_t j = i + 1; j <= i + 2; ++j) {
      if (out[j] >= 'A' && out[j] <= 'F') out[j] = static_cast<char>(out[j] - 'A' + 'a');
    }
    i += 2;
  }
  return out;
}

std::string strip_double_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

std::vector<std::string> secret_text_forms(std::span<const std::string> secrets) {
  std::vector<std::string> forms;
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    SecretText quoted(json::quote(secret));
    std::string escaped = strip_double_quotes(quoted.view());
    std::string slashed;
    for (char c : escaped) {
      if (c == '/') slashed.push_back('\\');
      slashed.push_back(c);
    }
    forms.push_back(secret);
    forms.push_back(std::move(escaped));
    forms.push_back(std::move(slashed));
    forms.push_back(percent_encode(secret, true));
    forms.push_back(percent_encode(secret, false));
  }
  return forms;
}

}  // namespace korvell::connector_kit
