#include "model/select_config.hpp"

#include "model/enum_names.hpp"

namespace korvell::model {

namespace {
constexpr std::array<std::string_view, 10> kColorNames = {"blue",   "cyan", "teal", "green",  "yellow",
                                                          "orange", "red",  "pink", "purple", "gray"};
}  // namespace

std::string_view choice_color_name(ChoiceColor c) { return enum_name(kColorNames, c); }
std::optional<ChoiceColor> choice_color_from_name(std::string_view name) {
  return enum_from_name<ChoiceColor>(kColorNames, name);
}

}  // namespace korvell::model
