// The catalogue's constant tables for the agent and for waterfalls: the
// method index (one line and a few marks for every method an agent may use,
// whatever declarations loaded), the copy profiles of the three outreach
// vendors, and the waterfall templates with the provider methods their steps
// may use and how the waterfall's inputs feed them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "connector_kit/outcome_class.hpp"

namespace korvell::connectors {

struct MethodIndexEntry {
  std::optional<std::uint32_t> items_per_call;  // only methods that answer a list of a known page size
  std::string_view provider_id;
  std::string_view method_id;
  std::string_view summary;
  // 0 one value (an email, a verdict, a phone number); 1 a record or a list.
  std::uint8_t answer_shape = 0;
  // 0 work email or people, 1 email verdict or companies, 2 phone number or
  // web results, 3 places, 4 reviews, 5 jobs, 6 person profile, 7 company
  // profile, 8 company signals, 9 generated text, 10 extracted fields, 11 web
  // answer or search, 12 page content, 15 campaigns, 16 leads, 17 replies,
  // 18 workspace items, 19 table rows and custom requests.
  std::uint8_t topic = 0;
  std::uint8_t repeatable = 0;  // 1: running again with the same inputs changes nothing further
  std::uint8_t effect = 0;      // 0 reads one answer, 1 reads a list, 2 writes, 3 removes
};

struct OutreachCopyProfile {
  std::optional<std::uint32_t> bulk_lead_limit;
  std::string_view variable_open;
  std::string_view variable_close;
  std::string_view spintax_open;
  std::string_view spintax_close;
  std::string_view spintax_separator;
  std::optional<char> fallback_separator;  // inside a variable
  bool upper_case_variables = false;
  std::string_view provider_id;
  std::string_view guide;  // Markdown for the agent
  std::optional<std::string_view> list_variables_method;
  std::optional<std::string_view> create_variable_method;
  std::span<const std::string_view> builtin_variables;  // empty: none listed
  std::uint8_t variable_syntax = 0;
  std::uint8_t spintax_syntax = 0;
};

struct WaterfallInput {
  std::string_view key;
  std::string_view label;
  bool required = false;
};

struct WaterfallStep {
  std::string_view provider_id;
  std::string_view method_id;
};

struct WaterfallTemplate {
  std::span<const WaterfallInput> inputs;
  std::span<const WaterfallStep> steps;  // in running order
  std::span<const connector_kit::OutcomeClass> accepted;
  std::span<const connector_kit::OutcomeClass> strict;  // empty: no strict option
  std::optional<std::string_view> option_label;
  connector_kit::ResultCapability capability = connector_kit::ResultCapability::Record;
};

struct StepInputBinding {
  std::string_view method_input;
  std::string_view waterfall_input;
  bool required = false;
};

struct WaterfallStepBinding {
  std::string_view provider_id;
  std::string_view method_id;
  std::span<const StepInputBinding> inputs;
};

std::span<const MethodIndexEntry> method_index();
std::span<const OutreachCopyProfile> outreach_copy_profiles();
std::span<const WaterfallTemplate> waterfall_templates();
std::span<const WaterfallStepBinding> waterfall_step_bindings();

const MethodIndexEntry* find_method_index_entry(std::string_view provider_id, std::string_view method_id);
const OutreachCopyProfile* find_outreach_copy_profile(std::string_view provider_id);
const WaterfallTemplate* find_waterfall_template(connector_kit::ResultCapability capability);
const WaterfallStepBinding* find_waterfall_step_binding(std::string_view provider_id, std::string_view method_id);

}  // namespace korvell::connectors
