#include "connectors/declaration/written_reading.hpp"

#include "platform/json/typed_reader.hpp"
#include "platform/json/write.hpp"

namespace korvell::connectors {

namespace {

namespace json = platform::json;

void append_written(std::string& out, const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Number:
      // The only whole number whose plain decimal differs from its JSON text.
      out += value.as_number().text() == "-0" ? "0" : value.as_number().text();
      return;
    case json::Kind::String:
      json::write_string(out, value.as_string());
      return;
    case json::Kind::Array: {
      out += '[';
      bool first = true;
      for (const json::Value& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        append_written(out, element);
      }
      out += ']';
      return;
    }
    case json::Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.as_object()) {
        if (!first) out += ',';
        first = false;
        json::write_string(out, name);
        out += ':';
        append_written(out, member);
      }
      out += '}';
      return;
    }
    default:
      out += json::write(value);
  }
}

std::expected<std::string, json::Error> read_written_value(const json::Value& value, const json::ReadContext&) {
  return written_text(value);
}

std::expected<WrittenInput, json::Error> read_written_input(const json::Value& value,
                                                            const json::ReadContext& context) {
  WrittenInput out;
  auto done = json::StructReader(value, "struct WrittenInput", context)
                  .optional("example", out.example, read_written_value)
                  .optional("default", out.default_value, read_written_value)
                  .defaulted("children", out.children,
                             [](const json::Value& v, const json::ReadContext& c) {
                               return json::read_array<WrittenInput>(v, c, read_written_input);
                             })
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

std::expected<WrittenMethod, json::Error> read_written_method(const json::Value& value,
                                                              const json::ReadContext& context) {
  WrittenMethod out;
  auto done = json::StructReader(value, "struct WrittenMethod", context)
                  .optional("example", out.example, read_written_value)
                  .defaulted("inputs", out.inputs,
                             [](const json::Value& v, const json::ReadContext& c) {
                               return json::read_array<WrittenInput>(v, c, read_written_input);
                             })
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

std::expected<WrittenFile, json::Error> read_written(const json::Value& value, const json::ReadContext& context) {
  WrittenFile out;
  auto done = json::StructReader(value, "struct WrittenFile", context)
                  .defaulted("methods", out.methods,
                             [](const json::Value& v, const json::ReadContext& c) {
                               return json::read_array<WrittenMethod>(v, c, read_written_method);
                             })
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

}  // namespace

std::string written_text(const json::Value& value) {
  std::string out;
  append_written(out, value);
  return out;
}

Checked<WrittenFile> read_written_file(std::string_view text) {
  auto file = json::read_text(text, read_written);
  if (!file) return std::unexpected(reader_problem("/", file.error()));
  return std::move(*file);
}

}  // namespace korvell::connectors
