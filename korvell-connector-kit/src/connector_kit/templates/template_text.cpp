#include "connector_kit/templates/template_text.hpp"

#include <algorithm>

#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connector_kit {

namespace {

using platform::unicode::trim;

constexpr std::string_view kTemplateFormat = "email_template";

constexpr std::string_view kNeverClosed = "a brace block is never closed";
constexpr std::string_view kClosesNothing = "a closing brace closes nothing";
constexpr std::string_view kNoToken = "this vendor reads no brace token here; check its variable and spintax syntax";
constexpr std::string_view kTooDeep = "brace blocks nest too deeply";
constexpr std::string_view kOptionsAfterSeparator = "spintax options start after a separator";
constexpr std::string_view kTooFewOptions = "spintax needs at least two options";
constexpr std::string_view kEmptyOption = "spintax has an empty option";
constexpr std::string_view kBraceInVariable =
    "a variable holds another brace token: wrong brace family for this vendor";
constexpr std::string_view kNoName = "a variable has no name";
constexpr std::string_view kNotUppercase = "variable names must be UPPERCASE for this vendor";

std::string utf8_of(char32_t c) {
  std::string out;
  platform::unicode::append_utf8(out, c);
  return out;
}

char32_t last_char(std::string_view text) {
  char32_t last = 0;
  for (auto scalar : platform::unicode::Utf8Scalars(text)) last = scalar.value;
  return last;
}

bool holds_lowercase(std::string_view text) {
  for (auto scalar : platform::unicode::Utf8Scalars(text)) {
    if ((scalar.value >= U'a' && scalar.value <= U'z') || platform::unicode::is_lowercase(scalar.value)) return true;
  }
  return false;
}

class BlockParser {
 public:
  BlockParser(const TemplateSyntax& syntax, std::vector<std::string>& variables)
      : syntax_(syntax), variables_(variables) {}

  // Parses from `pos` until the awaited closer (returning its position) or,
  // with none awaited, to the end.
  std::expected<std::size_t, std::string> parse(std::string_view text, std::size_t pos,
                                                std::optional<std::string_view> closer, std::size_t depth) {
    while (true) {
      const std::size_t brace = text.find_first_of("{}", pos);
      if (brace == std::string_view::npos) {
        if (closer) return std::unexpected(std::string(kNeverClosed));
        return text.size();
      }
      const std::string_view rest = text.substr(brace);
      if (text[brace] == '}') {
        if (closer && rest.starts_with(*closer)) return brace;
        return std::unexpected(std::string(kClosesNothing));
      }
      auto after = block(text, brace, depth);
      if (!after) return std::unexpected(std::move(after.error()));
      pos = *after;
    }
  }

 private:
  enum class BlockKind { Spintax, Variable, Undecided };

  // One block starting at the "{" at `start`; gives the position after it.
  std::expected<std::size_t, std::string> block(std::string_view text, std::size_t start, std::size_t depth) {
    const std::string_view from = text.substr(start);
    const bool spintax = syntax_.spintax && from.starts_with(syntax_.spintax->open);
    const bool variable = from.starts_with(syntax_.variable_open);
    if (!spintax && !variable) return std::unexpected(std::string(kNoToken));
    BlockKind kind = spintax ? BlockKind::Spintax : BlockKind::Variable;
    if (spintax && variable) {
      kind = syntax_.spintax->open.size() > syntax_.variable_open.size() ? BlockKind::Spintax : BlockKind::Undecided;
    }
    if (depth >= kMaxTemplateNesting) {
      return std::unexpected(std::string(kTooDeep));
    }
    const bool spintax_tokens = kind == BlockKind::Spintax;
    const std::string_view opener = spintax_tokens ? syntax_.spintax->open : syntax_.variable_open;
    const std::string_view closer = spintax_tokens ? syntax_.spintax->close : syntax_.variable_close;
    const std::size_t content_start = start + opener.size();
    auto close_at = parse(text, content_start, closer, depth + 1);
    if (!close_at) return std::unexpected(std::move(close_at.error()));
    const std::string_view content = text.substr(content_start, *close_at - content_start);

    if (kind == BlockKind::Undecided) {
      const bool same_opener = syntax_.spintax->open == syntax_.variable_open;
      kind = same_opener && split_spintax_options(content, syntax_.spintax->separator).size() > 1 ? BlockKind::Spintax
                                                                                                  : BlockKind::Variable;
    }
    auto judged = kind == BlockKind::Spintax ? judge_spintax(content) : judge_variable(content);
    if (!judged) return std::unexpected(std::move(judged.error()));
    return *close_at + closer.size();
  }

  std::expected<void, std::string> judge_spintax(std::string_view content) {
    auto options = split_spintax_options(content, syntax_.spintax->separator);
    const char32_t last = last_char(syntax_.spintax->open);
    const bool letter_opener = (last < 0x80 && ((last >= U'a' && last <= U'z') || (last >= U'A' && last <= U'Z'))) ||
                               platform::unicode::is_alphabetic(last);
    if (letter_opener) {
      // "{{RANDOM|a|b}}": the opener's word is followed by a separator.
      if (!trim(options.front()).empty()) return std::unexpected(std::string(kOptionsAfterSeparator));
      options.erase(options.begin());
    }
    if (options.size() < 2) return std::unexpected(std::string(kTooFewOptions));
    if (std::ranges::any_of(options, [](const std::string& o) { return trim(o).empty(); })) {
      return std::unexpected(std::string(kEmptyOption));
    }
    return {};
  }

  std::expected<void, std::string> judge_variable(std::string_view content) {
    if (content.find_first_of("{}") != std::string_view::npos) return std::unexpected(std::string(kBraceInVariable));
    std::string_view name = content;
    if (syntax_.fallback_separator) {
      const std::size_t at = content.find(utf8_of(*syntax_.fallback_separator));
      if (at != std::string_view::npos) name = content.substr(0, at);
    }
    name = trim(name);
    if (name.empty()) return std::unexpected(std::string(kNoName));
    if (syntax_.variable_upper && holds_lowercase(name)) return std::unexpected(std::string(kNotUppercase));
    variables_.emplace_back(name);
    return {};
  }

  const TemplateSyntax& syntax_;
  std::vector<std::string>& variables_;
};

}  // namespace

std::expected<void, std::string> parse_template_text(const TemplateSyntax& syntax, std::string_view text,
                                                     std::vector<std::string>& variables) {
  BlockParser parser(syntax, variables);
  auto parsed = parser.parse(text, 0, std::nullopt, 0);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return {};
}

std::vector<std::string> split_spintax_options(std::string_view text, char32_t separator) {
  const std::string sep = utf8_of(separator);
  std::vector<std::string> pieces;
  std::size_t depth = 0;
  std::size_t piece_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}') {
      if (depth > 0) --depth;
    } else if (depth == 0 && text.substr(i).starts_with(sep)) {
      pieces.emplace_back(text.substr(piece_start, i - piece_start));
      i += sep.size();
      piece_start = i;
      continue;
    }
    ++i;
  }
  pieces.emplace_back(text.substr(piece_start));
  return pieces;
}

std::optional<TemplateFailure> check_template_inputs(std::span<const CatalogInput> declared,
                                                     const platform::json::Value& inputs, const TemplateSyntax& syntax,
                                                     const std::string& path_prefix, std::set<std::string>& variables) {
  const auto* object = inputs.if_object();
  if (object == nullptr || declared.empty()) return std::nullopt;
  for (const CatalogInput& input : declared) {
    const platform::json::Value* value = object->find(input.key);
    if (value == nullptr) continue;
    const std::string path = path_prefix + input.key;
    if (input.format == kTemplateFormat && value->is_string()) {
      std::vector<std::string> found;
      if (auto parsed = parse_template_text(syntax, value->as_string(), found); !parsed) {
        return TemplateFailure{path, std::move(parsed.error())};
      }
      variables.insert(found.begin(), found.end());
    }
    if (const auto* array = value->if_array()) {
      for (std::size_t i = 0; i < array->size(); ++i) {
        const std::string element_prefix = path + "[" + std::to_string(i) + "].";
        if (auto failure =
                check_template_inputs(input.item_properties, (*array)[i], syntax, element_prefix, variables)) {
          return failure;
        }
      }
    } else if (value->is_object()) {
      if (auto failure = check_template_inputs(input.item_properties, *value, syntax, path + ".", variables)) {
        return failure;
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> unknown_template_variables(const std::set<std::string>& used,
                                                    std::span<const std::string> known,
                                                    const std::set<std::string>& custom) {
  std::vector<std::string> out;
  for (const std::string& name : used) {
    const auto same = [&](const std::string& other) { return platform::unicode::ascii_iequal(other, name); };
    if (!std::ranges::any_of(known, same) && !std::ranges::any_of(custom, same)) out.push_back(name);
  }
  return out;
}

std::optional<SequencerProfile> sequencer_profile_for(std::string_view provider_id) {
  const auto& directory = ProviderDirectory::process();
  for (const ConnectorCatalog* catalog : {directory.served(), directory.builtin()}) {
    if (catalog == nullptr) continue;
    for (const auto& profile : catalog->sequencer_profiles) {
      if (profile.provider_id == provider_id) return profile;
    }
  }
  return std::nullopt;
}

std::expected<std::set<std::string>, TemplateFailure> check_action_templates(std::string_view provider_id,
                                                                             std::string_view method_id,
                                                                             const platform::json::Value& arguments) {
  const auto profile = sequencer_profile_for(provider_id);
  if (!profile || !profile->template_syntax) return std::set<std::string>{};
  const CatalogMethod* method = find_catalog_method(provider_id, method_id);
  if (method == nullptr) return std::set<std::string>{};
  std::set<std::string> variables;
  if (auto failure = check_template_inputs(method->inputs, arguments, *profile->template_syntax, "", variables)) {
    return std::unexpected(std::move(*failure));
  }
  return variables;
}

}  // namespace korvell::connector_kit
