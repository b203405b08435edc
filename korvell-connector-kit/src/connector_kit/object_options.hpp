// Method inputs that offer a provider's own objects (campaigns, senders,
// tags...) instead of free text: finding the object list an input names, the
// page numbers of such lists, and the reader that turns one answer page's
// items into choices (a key sent back to the provider, a label, and for
// field-describing objects a small property definition).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/input_type.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxOptionLabelChars = 200;

// The built-in catalogue's entry first, then the served one's.
std::optional<CatalogObjectList> find_input_object_list(std::string_view provider_id, std::string_view method_id,
                                                        std::string_view input_key);

// Decimal digits only, 2 to 500.
std::optional<std::uint64_t> parse_option_page_number(std::string_view text);
// The number plus one (saturating), as decimal text.
std::string next_page_text(std::uint64_t page);

struct OptionProperty {
  InputType type = InputType::String;
  std::optional<std::string> format;
  std::optional<std::vector<std::string>> choices;
  bool required = false;
  bool operator==(const OptionProperty&) const = default;
};

struct OptionItem {
  platform::json::Value key;  // a number or a non-empty text
  std::string label;          // at most 200 characters
  std::optional<OptionProperty> property;
  bool operator==(const OptionItem&) const = default;
};

// Produces usable items one at a time, at most `max_count`; skipped items do
// not count. `search` is already lower-cased by the caller.
class OptionItems {
 public:
  OptionItems(std::span<const platform::json::Value> items, const CatalogObjectList& object,
              std::optional<std::string> search, std::size_t max_count);
  std::optional<OptionItem> next();

 private:
  std::span<const platform::json::Value> items_;
  const CatalogObjectList& object_;
  std::optional<std::string> search_;
  std::size_t remaining_ = 0;
  std::size_t position_ = 0;
};

OptionItems option_items(std::span<const platform::json::Value> items, const CatalogObjectList& object,
                         std::optional<std::string> search, std::size_t max_count);

}  // namespace korvell::connector_kit
