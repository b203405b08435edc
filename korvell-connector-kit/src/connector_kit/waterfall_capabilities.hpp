// The two fixed tables waterfalls are built from, carried with the built-in
// catalogue.
//
// Capability table (email_finder, phone_finder, email_validation): the
// waterfall's shared inputs (key, label, flag), recommended steps, the
// default accepted classes and an optional strict choice.
//
// Method table: the (provider, method) pairs that can be steps, each with the
// mappings of its method inputs from waterfall inputs, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "connector_kit/outcome_class.hpp"

namespace korvell::connector_kit {

struct WaterfallInputSpec {
  std::string_view key;
  std::string_view label;
  std::uint8_t flag = 0;  // data for the window
};

struct WaterfallCapabilityEntry {
  ResultCapability capability = ResultCapability::EmailFinder;
  std::span<const WaterfallInputSpec> inputs;
  std::span<const std::pair<std::string_view, std::string_view>> recommended_steps;
  std::span<const OutcomeClass> default_accepts;
  std::optional<std::span<const OutcomeClass>> strict_accepts;
  std::optional<std::string_view> strict_label;
};

struct WaterfallInputMapping {
  std::string_view method_input_key;
  std::string_view waterfall_input_key;
  bool required = false;
};

struct WaterfallMethodEntry {
  std::string_view provider_id;
  std::string_view method_id;
  std::span<const WaterfallInputMapping> mappings;
};

std::span<const WaterfallCapabilityEntry> waterfall_capability_table();
std::span<const WaterfallMethodEntry> waterfall_method_table();

const WaterfallCapabilityEntry* find_waterfall_capability(ResultCapability capability);
const WaterfallMethodEntry* find_waterfall_method(std::string_view provider_id, std::string_view method_id);

// "Email Finder", "Email Validation", "Phone Finder", "Record", "Action",
// "List import": how commit messages name a waterfall.
std::string_view capability_label(ResultCapability capability);

}  // namespace korvell::connector_kit
