#include "platform/json/write.hpp"

#include "platform/unicode/utf8.hpp"

namespace korvell::platform::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void write_compact(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::Boolean:
      out += value.as_bool() ? "true" : "false";
      return;
    case Kind::Number:
      out += value.as_number().text();
      return;
    case Kind::String:
      write_string(out, value.as_string());
      return;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        write_compact(out, element);
      }
      out += ']';
      return;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.as_object()) {
        if (!first) out += ',';
        first = false;
        write_string(out, name);
        out += ':';
        write_compact(out, member);
      }
      out += '}';
      return;
    }
  }
}

void indent(std::string& out, std::size_t level) {
  out += '\n';
  out.append(level * 2, ' ');
}

void write_indented(std::string& out, const Value& value, std::size_t level) {
  if (const Array* array = value.if_array(); array && !array->empty()) {
    out += '[';
    bool first = true;
    for (const Value& element : *array) {
      if (!first) out += ',';
      first = false;
      indent(out, level + 1);
      write_indented(out, element, level + 1);
    }
    indent(out, level);
    out += ']';
  } else if (const Object* object = value.if_object(); object && !object->empty()) {
    out += '{';
    bool first = true;
    for (const auto& [name, member] : *object) {
      if (!first) out += ',';
      first = false;
      indent(out, level + 1);
      write_string(out, name);
      out += ": ";
      write_indented(out, member, level + 1);
    }
    indent(out, level);
    out += '}';
  } else {
    write_compact(out, value);
  }
}

}  // namespace

std::string write(const Value& value) {
  std::string out;
  write_compact(out, value);
  return out;
}

void write_to(std::string& out, const Value& value) { write_compact(out, value); }

std::string write_pretty(const Value& value) {
  std::string out;
  write_indented(out, value, 0);
  return out;
}

void write_string(std::string& out, std::string_view text) {
  // A string built from bytes that are not UTF-8 would make text no reader
  // accepts; each ill-formed sequence is written as U+FFFD instead.
  if (!unicode::is_valid_utf8(text)) {
    write_string(out, unicode::to_valid_utf8(text));
    return;
  }
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

std::string quote(std::string_view text) {
  std::string out;
  write_string(out, text);
  return out;
}

}  // namespace korvell::platform::json
