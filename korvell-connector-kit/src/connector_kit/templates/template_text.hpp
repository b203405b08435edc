// E-mail templates of sequencer providers: texts with variables the provider
// fills per recipient and spintax from which it picks one option. Before an
// agent's provider action writes such texts, each is parsed with the
// provider's syntax (openers are recognised only where a "{" stands, closers
// where a "}" stands): blocks must be well formed and close, nesting stops at
// 16 levels, and the variable names are collected so the agent can be told
// which ones the workspace lacks.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/provider_catalog.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxTemplateNesting = 16;

// Checks one text and appends its variable names (trimmed, in the order their
// blocks end, duplicates kept). The error is one short sentence.
std::expected<void, std::string> parse_template_text(const TemplateSyntax& syntax, std::string_view text,
                                                     std::vector<std::string>& variables);

// The pieces between separators met outside nested braces; an empty text
// gives one empty piece.
std::vector<std::string> split_spintax_options(std::string_view text, char32_t separator);

// Where a template check failed: "steps[0].email_body" and the parser's text.
struct TemplateFailure {
  std::string path;
  std::string error;
  bool operator==(const TemplateFailure&) const = default;
};

// Walks the declared inputs (format "email_template" marks a template text,
// item properties describe nested objects and array elements) over a call's
// inputs object; the first failure ends the walk. `variables` receives the
// names used by the texts checked before it.
std::optional<TemplateFailure> check_template_inputs(std::span<const CatalogInput> declared,
                                                     const platform::json::Value& inputs, const TemplateSyntax& syntax,
                                                     const std::string& path_prefix, std::set<std::string>& variables);

// The used names, in byte order, that match neither a known name nor a
// custom variable, ignoring the case of ASCII letters only.
std::vector<std::string> unknown_template_variables(const std::set<std::string>& used,
                                                    std::span<const std::string> known,
                                                    const std::set<std::string>& custom);

// The served catalogue's profile first, then the built-in one.
std::optional<SequencerProfile> sequencer_profile_for(std::string_view provider_id);

// The variables that a provider action's template texts use, or the first
// failure. A provider without template syntax, or an unknown method, passes
// with none.
std::expected<std::set<std::string>, TemplateFailure> check_action_templates(std::string_view provider_id,
                                                                             std::string_view method_id,
                                                                             const platform::json::Value& arguments);

}  // namespace korvell::connector_kit
