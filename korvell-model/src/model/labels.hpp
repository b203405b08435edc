// Names that users give things (field labels, table, view and workspace
// names, ...), how they are made unique, and how they become machine keys.
// All functions are pure and thread-safe.
//
// A label is at most 255 Unicode scalar values, not blank after trimming
// Unicode White_Space, and free of control, zero-width, bidirectional and
// invisible-operator characters. Two labels are the same label when their
// trimmed forms agree after Unicode lower-casing. A field key is 1 to 128
// bytes of ASCII letters, digits and "_".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/model_error.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxLabelChars = 255;
// A label that needed a numeric suffix is cut so that the whole stays within this.
inline constexpr std::size_t kMaxSuffixedLabelBytes = 80;
inline constexpr std::size_t kMaxGeneratedKeyBytes = 64;
inline constexpr std::size_t kMaxFieldKeyBytes = 128;
inline constexpr std::size_t kMaxUserIdBytes = 128;

// Live workspace API keys issued by the cloud service: this prefix, then 48
// lower-case hexadecimal digits.
inline constexpr std::string_view kLiveApiKeyPrefix = "kvl_live_";
inline constexpr std::size_t kLiveApiKeyDigits = 48;

// Refuses a blank, over-long or hazardous label as InvalidValue(subject).
// The text itself is never changed.
ModelResult<void> validate_label_text(std::string_view subject, std::string_view text);

// The trimmed base when free, else "base 2", "base 3", ... (the base cut so
// that the result fits in 80 bytes). Compared by the lower-cased trimmed form.
std::string unique_label(std::string_view base, std::span<const std::string> existing);

// One column of a CSV import as the import layer plans it. Only what label
// de-duplication needs is modelled here.
struct ImportColumnEntry {
  struct Skip {
    bool operator==(const Skip&) const = default;
  };
  struct ExistingField {
    std::string field_id;
    bool operator==(const ExistingField&) const = default;
  };
  struct NewField {
    std::string label;  // the display label of the field to be created
    bool operator==(const NewField&) const = default;
  };
  using Target = std::variant<Skip, ExistingField, NewField>;

  std::size_t source_index = 0;               // column position in the file
  std::optional<std::string> proposed_label;  // set when the column proposes a new field
  Target target = Skip{};
  bool operator==(const ImportColumnEntry&) const = default;
};

struct ImportColumnPlan {
  std::vector<ImportColumnEntry> columns;  // in column order
  bool operator==(const ImportColumnPlan&) const = default;
};

// Gives every proposed new-field label a label unique against the table's
// labels and the labels given earlier in the plan.
ImportColumnPlan unique_import_labels(ImportColumnPlan plan, std::span<const std::string> existing_labels);

// A machine key from a label: ASCII lower case, every other character
// becomes "_", runs of "_" collapse, at most 64 bytes, no outer "_";
// "field_<fallback>" when nothing remains.
std::string field_key_from_label(std::string_view label, std::uint64_t fallback_number);

// field_key_from_label, then "_2", "_3", ... until no existing key equals it.
ModelResult<std::string> unique_field_key(std::string_view label, std::span<const std::string> existing_keys,
                                          std::uint64_t fallback_number);

// "user_" followed by ASCII letters, digits and "_", 5 to 128 bytes after trimming.
ModelResult<std::string> parse_user_id(std::string_view text);

bool is_live_api_key(std::string_view text);

// The LinkedIn-canonical form of a profile or company address
// ("linkedin.com/in/<name>"), by which duplicate detection matches people;
// none for any other text.
std::optional<std::string> linkedin_profile_key(std::string_view text);

// The text unchanged, or EmptyValue(subject) when it is blank.
ModelResult<std::string_view> require_non_blank(std::string_view subject, std::string_view text);

}  // namespace korvell::model
