#include "model/json_document.hpp"

#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "model/date_time.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kRoot = "$";

std::unexpected<ModelError> refuse(std::string path, std::string reason) {
  return std::unexpected(ModelError::invalid_json_cell(std::move(path), std::move(reason)));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a \uXXXX escape starting at text[i] (the backslash), if complete.
std::optional<unsigned> escape_at(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  unsigned v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int d = hex_digit(text[k]);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

// Finds a \u escape of a lone surrogate. Walking escape by escape keeps a
// backslash-escaped backslash from starting an escape.
std::optional<unsigned> unpaired_surrogate(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const auto value = escape_at(text, i);
    if (!value) {
      ++i;  // skip the escaped character
      continue;
    }
    if (*value >= 0xD800 && *value <= 0xDBFF) {
      const auto low = escape_at(text, i + 6);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return value;
      i += 11;
    } else if (*value >= 0xDC00 && *value <= 0xDFFF) {
      return value;
    } else {
      i += 5;
    }
  }
  return std::nullopt;
}

// Valid JSON by our reader; nesting beyond the reader's limit is checked by
// the iterative acceptor, which builds nothing.
bool is_valid_json(std::string_view text) {
  auto parsed = json::parse(text);
  if (parsed) return true;
  if (parsed.error().message != "recursion limit exceeded") return false;
  return nlohmann::json::accept(text);
}

// A string token of valid JSON starting at text[i] (the opening quote):
// its decoded bytes and the index after the closing quote.
std::pair<std::string, std::size_t> read_string(std::string_view text, std::size_t i) {
  std::string out;
  ++i;
  while (text[i] != '"') {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    const char e = text[i + 1];
    if (e == 'u') {
      unsigned c = *escape_at(text, i);
      i += 6;
      if (c >= 0xD800 && c <= 0xDBFF) {
        const unsigned low = *escape_at(text, i);
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
      platform::unicode::append_utf8(out, static_cast<char32_t>(c));
      continue;
    }
    switch (e) {
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      default:
        out.push_back(e);
        break;  // '"', '\\', '/'
    }
    i += 2;
  }
  return {std::move(out), i + 1};
}

std::optional<std::string> string_fault(const std::string& s) {
  if (s.size() > kMaxJsonStringBytes) return "string exceeds 64 KiB";
  if (s.find('\0') != std::string::npos) return "U+0000 NUL";
  return std::nullopt;
}

// Walks a valid document in order and reports the first value too deep or
// string too long or holding U+0000, with its display path. Iterative, so any
// nesting the size limit allows is fine.
ModelResult<void> walk_document(std::string_view text) {
  struct Container {
    bool array;
    std::size_t count;     // elements or members seen
    std::size_t path_len;  // length of the container's own path
  };
  std::vector<Container> stack;
  std::string path(kRoot);
  std::size_t i = 0;
  auto skip_ws = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  // Sets the path of the next member or element of the innermost container,
  // checking a member's name; false when the container closes instead.
  auto next_slot = [&]() -> ModelResult<bool> {
    Container& top = stack.back();
    skip_ws();
    if (top.count > 0) {
      if (text[i] == ',') {
        ++i;
        skip_ws();
      }
    }
    if (text[i] == ']' || text[i] == '}') {
      ++i;
      path.resize(top.path_len);
      stack.pop_back();
      return false;
    }
    path.resize(top.path_len);
    if (top.array) {
      path += fmt::format("[{}]", top.count);
    } else {
      auto [name, after] = read_string(text, i);
      path += '.';
      path += name;
      if (auto fault = string_fault(name)) return refuse(path, *fault);
      i = after;
      skip_ws();
      ++i;  // ':'
    }
    ++top.count;
    return true;
  };

  for (;;) {
    // A value at `path`, at the depth of the open containers.
    skip_ws();
    if (stack.size() > kMaxJsonDocumentDepth) return refuse(path, "depth exceeds 64");
    const char c = text[i];
    if (c == '[' || c == '{') {
      ++i;
      stack.push_back({c == '[', 0, path.size()});
    } else if (c == '"') {
      auto [s, after] = read_string(text, i);
      if (auto fault = string_fault(s)) return refuse(path, *fault);
      i = after;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != ']' && text[i] != '}' && text[i] != ' ' &&
             text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
        ++i;
      }
    }
    // Find the next value to visit, closing finished containers.
    bool found = false;
    while (!stack.empty()) {
      auto slot = next_slot();
      if (!slot) return std::unexpected(slot.error());
      if (*slot) {
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
}

}  // namespace

ModelResult<std::string> parse_json_document(std::string_view bytes) {
  if (bytes.size() > kMaxJsonDocumentBytes) return refuse(std::string(kRoot), "exceeds 64 KiB");
  std::string_view text = bytes;
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  if (auto utf8 = platform::unicode::validate_utf8(text); !utf8) {
    return refuse(std::string(kRoot), fmt::format("invalid UTF-8 at byte {}", utf8.error().offset));
  }
  if (text.find('\0') != std::string_view::npos) return refuse(std::string(kRoot), "U+0000 NUL");
  if (text.size() >= 6) {
    if (auto lone = unpaired_surrogate(text)) {
      return refuse(std::string(kRoot), fmt::format("U+{:04X} unpaired surrogate", *lone));
    }
  }
  if (!is_valid_json(text)) return refuse(std::string(kRoot), "invalid JSON");
  if (auto walked = walk_document(text); !walked) return std::unexpected(walked.error());
  return std::string(text);
}

ModelError describe_json_error(std::string_view message) {
  std::string_view reason = message;
  if (auto at = reason.find(" at line "); at != std::string_view::npos) reason = reason.substr(0, at);
  std::optional<std::string> argument;
  for (std::string_view lead : {"unknown field `", "missing field `", "duplicate field `"}) {
    if (!reason.starts_with(lead)) continue;
    const std::string_view rest = reason.substr(lead.size());
    if (auto close = rest.find('`'); close != std::string_view::npos) argument = std::string(rest.substr(0, close));
    break;
  }
  return ModelError::InvalidArgument{std::move(argument), std::string(reason)};
}

ModelError describe_json_error(const json::Error& error) { return describe_json_error(error.to_string()); }

std::string cell_text_for_formula(const CellValue& value) {
  if (value.is_null()) return {};
  if (const auto* text = value.if_text()) return *text;
  return value_to_text(value);
}

std::optional<json::Value> cell_to_json_value(const CellValue& value) {
  switch (value.kind()) {
    case CellKind::Null:
      return std::nullopt;
    case CellKind::Text:
      return json::Value(value.as_text());
    case CellKind::Boolean:
      return json::Value(value.as_boolean());
    case CellKind::Number: {
      auto number = json::Number::from_double(value.as_number());
      if (!number) return std::nullopt;
      return json::Value(std::move(*number));
    }
    case CellKind::Date: {
      const CivilDate day = civil_from_days(floor_to_utc_day(value.as_date()) / kMillisPerDay);
      return json::Value(fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day));
    }
    case CellKind::Json: {
      auto parsed = json::parse(value.as_json());
      if (!parsed) return std::nullopt;
      return std::move(*parsed);
    }
  }
  return std::nullopt;
}

}  // namespace korvell::model
