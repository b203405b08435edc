#include "model/json_path.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "model/json_pointer_lookup.hpp"
#include "model/unicode_text.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

constexpr std::string_view kSubject = "json path";

std::unexpected<ModelError> refuse() { return std::unexpected(ModelError::invalid_value(std::string(kSubject))); }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits the part of a pointer after its leading "/" at every "/".
std::vector<std::string_view> raw_segments(std::string_view pointer) {
  std::vector<std::string_view> out;
  std::string_view rest = pointer.substr(1);
  while (true) {
    const auto slash = rest.find('/');
    out.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return out;
}

std::string unescape_segment(std::string_view segment) {
  std::string out;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '~' && i + 1 < segment.size() && (segment[i + 1] == '1' || segment[i + 1] == '0')) {
      out.push_back(segment[i + 1] == '1' ? '/' : '~');
      ++i;
    } else {
      out.push_back(segment[i]);
    }
  }
  return out;
}

// Rewrites a[0].b and [*] into the dotted form a.0.b and *.
ModelResult<std::string> rewrite_brackets(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') {
      const auto close = text.find(']', i + 1);
      if (close == std::string_view::npos) return refuse();
      const std::string_view index = text.substr(i + 1, close - i - 1);
      if (index != "*" && !all_digits(index)) return refuse();
      if (!out.empty()) out.push_back('.');
      out.append(index);
      i = close;
      if (i + 1 < text.size() && text[i + 1] != '.' && text[i + 1] != '[') return refuse();
    } else if (c == '\\') {
      out.push_back(c);
      if (i + 1 < text.size()) out.push_back(text[++i]);
    } else if (c == ']') {
      return refuse();
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// a.b\.c -> /a/b.c, with "/" and "~" escaped inside segments.
ModelResult<std::string> dotted_to_pointer(std::string_view dotted) {
  if (dotted.empty() || dotted.size() > kMaxJsonPathBytes) return refuse();
  std::vector<std::string> segments(1);
  for (std::size_t i = 0; i < dotted.size(); ++i) {
    const char c = dotted[i];
    if (c == '\\') {
      if (i + 1 >= dotted.size() || (dotted[i + 1] != '.' && dotted[i + 1] != '\\')) return refuse();
      segments.back().push_back(dotted[++i]);
    } else if (c == '.') {
      segments.emplace_back();
    } else if (c == '/') {
      segments.back() += "~1";
    } else if (c == '~') {
      segments.back() += "~0";
    } else {
      segments.back().push_back(c);
    }
  }
  std::string pointer;
  for (const auto& segment : segments) {
    if (segment.empty()) return refuse();
    pointer.push_back('/');
    pointer += segment;
  }
  return pointer;
}

// A wildcard-walk index: unsigned decimal with one optional leading "+".
std::optional<std::size_t> walk_index(std::string_view segment) {
  if (segment.starts_with('+')) segment.remove_prefix(1);
  if (!all_digits(segment)) return std::nullopt;
  std::size_t index = 0;
  auto [ptr, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
  if (ec != std::errc() || ptr != segment.data() + segment.size()) return std::nullopt;
  return index;
}

}  // namespace

ModelResult<void> validate_json_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxJsonPathBytes) return refuse();
  if (path[0] != '/') return refuse();
  if (path.find("..") != std::string_view::npos) return refuse();
  for (auto segment : raw_segments(path)) {
    if (segment.empty()) return refuse();
  }
  return {};
}

ModelResult<std::string> dotted_path_to_pointer(std::string_view dotted) {
  auto pointer = dotted_to_pointer(dotted);
  if (!pointer) return pointer;
  if (auto valid = validate_json_path(*pointer); !valid) return std::unexpected(valid.error());
  return pointer;
}

ModelResult<std::string> normalize_json_path(std::string_view text) {
  const std::string_view trimmed = trim_unicode(text);
  if (trimmed.empty()) return refuse();
  std::string pointer;
  if (trimmed.starts_with('/')) {
    pointer = std::string(trimmed);
  } else {
    auto dotted = rewrite_brackets(trimmed);
    if (!dotted) return std::unexpected(dotted.error());
    auto converted = dotted_to_pointer(*dotted);
    if (!converted) return std::unexpected(converted.error());
    pointer = std::move(*converted);
  }
  // A wildcard stands for the first element.
  std::string result;
  for (auto segment : raw_segments(pointer)) {
    result.push_back('/');
    result += segment == "*" ? std::string_view("0") : segment;
  }
  if (auto valid = validate_json_path(result); !valid) return std::unexpected(valid.error());
  return result;
}

std::vector<std::string> json_pointer_segments(std::string_view pointer) {
  std::vector<std::string> out;
  if (pointer.empty()) return out;
  for (auto segment : raw_segments(pointer)) out.push_back(unescape_segment(segment));
  return out;
}

ModelResult<std::string> pointer_to_json_path(std::string_view pointer) {
  if (auto valid = validate_json_path(pointer); !valid) return std::unexpected(valid.error());
  std::string out = "$";
  for (const auto& segment : json_pointer_segments(pointer)) {
    if (all_digits(segment)) {
      out += "[" + segment + "]";
    } else if (segment.find_first_of("\"\\") != std::string::npos) {
      return refuse();
    } else {
      out += ".\"" + segment + "\"";
    }
  }
  return out;
}

ModelResult<const json::Value*> json_value_at_pointer(const json::Value& value, std::string_view pointer) {
  if (auto valid = validate_json_path(pointer); !valid) return std::unexpected(valid.error());
  const json::Value* found = lookup_json_pointer(value, pointer);
  if (found == nullptr) return refuse();
  return found;
}

std::vector<const json::Value*> json_wildcard_walk(const json::Value& root, const std::vector<std::string>& segments) {
  std::vector<const json::Value*> current = {&root};
  for (const auto& segment : segments) {
    std::vector<const json::Value*> next;
    for (const json::Value* value : current) {
      if (const auto* object = value->if_object()) {
        if (const auto* member = object->find(segment)) next.push_back(member);
      } else if (const auto* array = value->if_array()) {
        if (segment == "*") {
          for (const auto& element : *array) next.push_back(&element);
        } else if (const auto index = walk_index(segment); index && *index < array->size()) {
          next.push_back(&(*array)[*index]);
        }
      }
    }
    current = std::move(next);
  }
  std::vector<const json::Value*> flat;
  for (const json::Value* value : current) {
    if (const auto* array = value->if_array()) {
      for (const auto& element : *array) flat.push_back(&element);
    } else {
      flat.push_back(value);
    }
  }
  return flat;
}

}  // namespace korvell::model
