#include "connectors/declaration/input_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "connectors/declaration/output_checks.hpp"
#include "platform/json/write.hpp"

namespace korvell::connectors {

namespace {

constexpr std::string_view kInputShapes = "an input is a value, a row_value, or an object with its depends_on";

bool names_object(const std::vector<std::string>& object_names, const std::string& name) {
  return std::find(object_names.begin(), object_names.end(), name) != object_names.end();
}

}  // namespace

std::string json_text(const json::Value& value) { return platform::json::write(value); }

Checked<std::vector<std::string>> json_pointer_list(std::vector<std::string> texts, std::string_view place) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto pointer = json_pointer(std::move(texts[i]), child_pointer(place, i));
    if (!pointer) return std::unexpected(std::move(pointer.error()));
    texts[i] = std::move(*pointer);
  }
  return texts;
}

Checked<std::string> check_result_path(std::string_view method_place, std::string text) {
  return json_pointer(std::move(text), child_pointer(method_place, "result_path"));
}

Checked<std::vector<CatalogInput>> check_inputs(std::vector<InputFile> inputs, std::string_view place,
                                                const std::vector<std::string>& object_names) {
  std::vector<CatalogInput> out;
  out.reserve(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    InputFile& in = inputs[i];
    const std::string p = child_pointer(place, i);
    CatalogInput input;
    if (in.example) input.example_json = json_text(*in.example);
    if (in.default_value) input.default_json = json_text(*in.default_value);
    input.key = std::move(in.key);
    input.description = std::move(in.description);
    input.value_kind = static_cast<std::uint8_t>(in.type);
    input.required = in.required;
    input.label = std::move(in.label);
    input.carried_texts[kInputFormatText] = std::move(in.format);
    input.choices = std::move(in.choices);

    auto children = check_inputs(std::move(in.children), child_pointer(p, "children"), object_names);
    if (!children) return std::unexpected(std::move(children.error()));
    input.item_properties = std::move(*children);

    if (in.properties_from && !names_object(object_names, *in.properties_from)) {
      return std::unexpected(problem_at(child_pointer(p, "properties_from"),
                                        fmt::format("`{}` is not an object of this file", *in.properties_from)));
    }
    input.carried_texts[kInputPropertiesFromText] = std::move(in.properties_from);

    if (!in.accepts) {
      input.accepts_row_value = true;
      input.accepts_constant = true;
      input.accepts_template = in.type == InputType::Template;
    } else {
      input.accepts_row_value = *in.accepts != Accepts::ValueOnly;
      input.accepts_constant = true;
      input.accepts_template = *in.accepts == Accepts::Template;
    }

    if (in.row_value) {
      if (in.object || !in.depends_on.empty()) return std::unexpected(problem_at(p, std::string(kInputShapes)));
      input.row_value = true;
    } else if (in.object) {
      if (!names_object(object_names, *in.object)) {
        return std::unexpected(
            problem_at(child_pointer(p, "object"), fmt::format("`{}` is not an object of this file", *in.object)));
      }
      input.options = connector_kit::PickerOptions{std::move(*in.object), std::move(in.depends_on)};
    } else if (!in.depends_on.empty()) {
      return std::unexpected(problem_at(p, std::string(kInputShapes)));
    }
    out.push_back(std::move(input));
  }
  return out;
}

}  // namespace korvell::connectors
