#include "model/web_research.hpp"

#include <algorithm>
#include <array>

#include "model/identifier.hpp"
#include "model/input_binding.hpp"
#include "model/output_schema.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/unicode/properties.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 2> kTierNames = {"fast", "careful"};
constexpr std::array<std::string_view, 5> kModelProviderNames = {"openai", "anthropic", "gemini", "openrouter",
                                                                 "managed"};
constexpr std::array<std::string_view, 3> kSearchProviderNames = {"parallel", "serper", "exa"};

// A name, or a one-member object naming it with a null (or, read from a
// held document, empty object) value.
template <typename E, std::size_t N>
auto name_reader(const std::array<std::string_view, N>& names) {
  return [&names](const json::Value& value, const json::ReadContext& context) -> std::expected<E, json::Error> {
    auto external = json::read_external(value, names, context);
    if (!external) return std::unexpected(std::move(external.error()));
    if (const json::Value* payload = external->payload) {
      const bool unit = payload->is_null() || (context.held() && payload->is_object() && payload->as_object().empty());
      if (!unit) {
        return std::unexpected(
            json::invalid_type(json::describe_unexpected(*payload), "unit", context.place_of(*payload)));
      }
    }
    return static_cast<E>(external->variant);
  };
}

std::expected<PageMode, json::Error> read_page(const json::Value& value, const json::ReadContext& context) {
  auto tagged = json::read_tagged(value, "mode", {"discover", "exact"}, "internally tagged enum PageMode", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  if (tagged->variant == 0) return PageMode{PageMode::Discover{}};
  PageMode::Exact exact;
  auto done = json::StructReader(tagged->body, "struct variant PageMode::Exact", tagged->context)
                  .required("field_id", exact.field_id)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return PageMode{std::move(exact)};
}

std::expected<SearchChoice, json::Error> read_search(const json::Value& value, const json::ReadContext& context) {
  auto tagged =
      json::read_tagged(value, "kind", {"managed", "own_key", "none"}, "internally tagged enum SearchChoice", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  if (tagged->variant == 0) return SearchChoice{SearchChoice::Managed{}};
  if (tagged->variant == 2) return SearchChoice{SearchChoice::None{}};
  SearchChoice::OwnKey own;
  auto done = json::StructReader(tagged->body, "struct variant SearchChoice::OwnKey", tagged->context)
                  .required("provider", own.provider, name_reader<SearchProvider>(kSearchProviderNames))
                  .optional("credential_id", own.credential_id)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return SearchChoice{std::move(own)};
}

std::expected<ModelChoice, json::Error> read_model(const json::Value& value, const json::ReadContext& context) {
  ModelChoice model;
  auto done = json::StructReader(value, "struct ModelChoice", context)
                  .required("provider", model.provider, name_reader<ModelProvider>(kModelProviderNames))
                  .required("model", model.model)
                  .optional("credential_id", model.credential_id)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return model;
}

ModelError argument_error(std::string argument, std::string reason) {
  return ModelError::InvalidArgument{std::move(argument), std::move(reason)};
}

using platform::unicode::is_control;

}  // namespace

ModelResult<std::optional<WebResearchConfig>> web_research_config(const KeptMembers& kept) {
  const auto it = kept.find(std::string(kWebResearchMember));
  if (it == kept.end()) return std::nullopt;
  WebResearchConfig config;
  const json::ReadContext context{.source = json::Source::Document};
  auto done = json::StructReader(it->second, "struct WebResearchConfig", context)
                  .required("prompt", config.prompt)
                  .required("page", config.page, read_page)
                  .defaulted("tier", config.tier, name_reader<ResearchTier>(kTierNames))
                  .required("model", config.model, read_model)
                  .defaulted("search", config.search, read_search)
                  .required("output", config.output)
                  .read();
  if (!done) return std::unexpected(argument_error(std::string(kWebResearchMember), done.error().to_string()));
  return std::optional<WebResearchConfig>(std::move(config));
}

ModelResult<void> validate_web_research_config(const WebResearchConfig& config,
                                               const std::set<std::string, std::less<>>& table_field_ids) {
  const InputBinding prompt{InputBinding::Template{config.prompt}};
  if (auto ok = validate_input_binding(prompt, table_field_ids); !ok) return ok;
  if (template_field_references(config.prompt).empty()) {
    return std::unexpected(argument_error("prompt", "reference at least one field, as {field}"));
  }
  const bool search_none = std::holds_alternative<SearchChoice::None>(config.search.kind);
  if (const auto* exact = std::get_if<PageMode::Exact>(&config.page.mode)) {
    const auto referenced = binding_field_ids(prompt);
    if (std::find(referenced.begin(), referenced.end(), exact->field_id) == referenced.end()) {
      return std::unexpected(argument_error("page", "the exact page is a field the prompt references"));
    }
    if (!search_none)
      return std::unexpected(argument_error("search", "an exact page is read as given, so search is none"));
  } else if (const auto* own = std::get_if<SearchChoice::OwnKey>(&config.search.kind)) {
    if (own->credential_id && !is_valid_identifier(*own->credential_id)) {
      return std::unexpected(argument_error("search", "the key id is not valid"));
    }
  }
  std::size_t chars = 0;
  bool clean = true;
  for (const auto& s : platform::unicode::Utf8Scalars(config.model.model)) {
    ++chars;
    clean = clean && s.valid && !is_unicode_white_space(s.value) && !is_control(s.value);
  }
  if (chars == 0 || chars > kMaxResearchModelNameChars || !clean) {
    return std::unexpected(argument_error("model", "name the model in up to 100 characters, without spaces"));
  }
  if (config.model.credential_id) {
    if (config.model.provider == ModelProvider::Managed) {
      return std::unexpected(argument_error("model", "Korvell's model runs without a key of your own"));
    }
    if (!is_valid_identifier(*config.model.credential_id)) {
      return std::unexpected(argument_error("model", "the key id is not valid"));
    }
  }
  if (auto schema = validate_output_schema(config.output); !schema) return std::unexpected(std::move(schema.error()));
  return {};
}

}  // namespace korvell::model
