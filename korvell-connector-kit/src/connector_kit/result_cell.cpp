#include "connector_kit/result_cell.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "connector_kit/outcome_class.hpp"
#include "connector_kit/result_markers.hpp"
#include "model/enum_names.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 3> kToneNames = {"success", "warning", "error"};
constexpr std::size_t kMaxClassTextChars = 64;
constexpr std::size_t kRawTextBadgeChars = 40;

struct OutcomeBadge {
  std::string_view text;
  BadgeTone tone;
};

// The default badge of each outcome class, in class order.
constexpr std::array<OutcomeBadge, 13> kOutcomeBadges = {{
    {"Valid", BadgeTone::Success},
    {"Catch-all", BadgeTone::Warning},
    {"Unknown", BadgeTone::Warning},
    {"Not found", BadgeTone::Warning},
    {"Invalid", BadgeTone::Error},
    {"Error", BadgeTone::Error},
    {"Found", BadgeTone::Success},
    {"Created", BadgeTone::Success},
    {"Updated", BadgeTone::Success},
    {"Removed", BadgeTone::Success},
    {"Accepted", BadgeTone::Warning},
    {"Already exists", BadgeTone::Warning},
    {"Rejected", BadgeTone::Error},
}};

bool well_formed_class_text(std::string_view text) {
  return !text.empty() && text.size() <= kMaxClassTextChars && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool has_control(std::string_view text) {
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (platform::unicode::is_control(scalar.value)) return true;
  }
  return false;
}

BadgeTone status_tone(std::uint64_t status) {
  if (status >= 200 && status <= 299) return BadgeTone::Success;
  return status < 500 ? BadgeTone::Warning : BadgeTone::Error;
}

std::optional<std::uint64_t> http_status_of(const json::Value& value) {
  if (const json::Number* number = value.if_number()) return number->as_u64();
  const std::string* text = value.if_string();
  if (text == nullptr || text->empty()) return std::nullopt;
  std::uint64_t status = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), status);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return status;
}

}  // namespace

std::string_view badge_tone_name(BadgeTone tone) { return model::enum_name(kToneNames, tone); }

std::optional<std::string> first_display_line(std::string_view text) {
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r') && end != std::string_view::npos) line.remove_suffix(1);
    line = model::trim_unicode(line);
    if (!line.empty()) {
      if (platform::unicode::char_count(line) <= kMaxDisplayLineChars) return std::string(line);
      return std::string(platform::unicode::truncate_chars(line, kMaxDisplayLineChars - 1)) + "\u2026";
    }
    if (end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::string> bounded_plain_text(const json::Value& object, std::string_view key, std::size_t max_chars) {
  const json::Value* member = object.get(key);
  const std::string* text = member ? member->if_string() : nullptr;
  if (text == nullptr || text->empty() || platform::unicode::char_count(*text) > max_chars || has_control(*text)) {
    return std::nullopt;
  }
  return *text;
}

std::optional<std::string> outcome_result_text(const json::Value& result, bool structured, std::string_view key) {
  const json::Value* member = result.get(key);
  const std::string* text = member ? member->if_string() : nullptr;
  if (text == nullptr) return std::nullopt;
  auto line = first_display_line(*text);
  if (!line) return std::nullopt;
  if (structured && (line->starts_with('[') || line->starts_with('{') || line->starts_with('`'))) return std::nullopt;
  return line;
}

std::optional<ResultCellError> result_cell_error(const json::Value& cell) {
  const json::Value* error = cell.get(kErrorKey);
  if (error == nullptr || !error->is_object()) return std::nullopt;
  const json::Value* class_value = error->get(kErrorClassMember);
  const std::string* class_text = class_value ? class_value->if_string() : nullptr;
  if (class_text == nullptr || !well_formed_class_text(*class_text)) return std::nullopt;
  const ProviderErrorClass error_class = parse_provider_error_class(*class_text).value_or(ProviderErrorClass::Internal);
  auto label = bounded_plain_text(*error, "label", kMaxErrorLabelChars);
  auto message = bounded_plain_text(*error, "message", kMaxErrorMessageChars);
  if (!label || !message) return std::nullopt;
  return ResultCellError{problem_page_link(error_class), std::move(*label), std::move(*message), error_class};
}

std::optional<ResultCellBadge> result_cell_badge(const json::Value& cell) {
  if (auto error = result_cell_error(cell)) return ResultCellBadge{error->label, error->message, BadgeTone::Error};
  if (!cell.is_object()) return std::nullopt;
  if (cell.get(kErrorKey) != nullptr) return ResultCellBadge{"Failed", std::nullopt, BadgeTone::Error};

  std::optional<ResultCellBadge> outcome;
  const json::Value* outcome_value = cell.get(kOutcomeKey);
  const auto outcome_class =
      outcome_value && outcome_value->is_string() ? parse_outcome_class(outcome_value->as_string()) : std::nullopt;
  if (outcome_class) {
    static const json::Value kNoResult;
    const json::Value* result = cell.get(kResultKey);
    const json::Value& record = result ? *result : kNoResult;
    const json::Value* json_member = cell.get("json");
    const bool structured = json_member != nullptr && (json_member->is_object() || json_member->is_array());
    auto text = outcome_result_text(record, structured, "label");
    const bool falls_back = *outcome_class == OutcomeClass::Valid || *outcome_class == OutcomeClass::CatchAll ||
                            *outcome_class == OutcomeClass::Found;
    for (std::string_view key : {"email", "phone", "value"}) {
      if (text || !falls_back) break;
      text = outcome_result_text(record, structured, key);
    }
    const OutcomeBadge& defaults = kOutcomeBadges[static_cast<std::size_t>(*outcome_class)];
    outcome = ResultCellBadge{text.value_or(std::string(defaults.text)), std::nullopt, defaults.tone};
  }

  if (const json::Value* display = cell.get(kDisplayKey); display != nullptr && display->is_object()) {
    const json::Value* label = display->get("label");
    const json::Value* tone = display->get("tone");
    const std::string* label_text = label ? label->if_string() : nullptr;
    const std::string* tone_text = tone ? tone->if_string() : nullptr;
    const auto tone_value = tone_text ? model::enum_from_name<BadgeTone>(kToneNames, *tone_text) : std::nullopt;
    if (label_text != nullptr && !model::trim_unicode(*label_text).empty() &&
        platform::unicode::char_count(*label_text) <= kMaxDisplayLineChars && tone_value) {
      return ResultCellBadge{*label_text, std::nullopt, outcome ? outcome->tone : *tone_value};
    }
  }
  if (outcome) return outcome;

  const json::Value* error_code = cell.get("error");
  if (error_code != nullptr && error_code->is_string()) {
    const std::string& code = error_code->as_string();
    std::string text = "Enrichment failed";
    if (code == "input_missing") text = "Input missing";
    if (code == "provider_validation") text = "Invalid input";
    if (code == "duplicate_email") text = "Duplicate email";
    return ResultCellBadge{std::move(text), std::nullopt, BadgeTone::Error};
  }
  if (const json::Value* skipped = cell.get("skipped"); skipped != nullptr && skipped->is_string()) {
    if (skipped->as_string() == "condition_false")
      return ResultCellBadge{"Condition not met", std::nullopt, BadgeTone::Warning};
    if (skipped->as_string() == "missing_input")
      return ResultCellBadge{"Missing input", std::nullopt, BadgeTone::Warning};
  }
  if (const json::Value* status = cell.get(kHttpStatusKey)) {
    if (auto code = http_status_of(*status))
      return ResultCellBadge{std::to_string(*code), std::nullopt, status_tone(*code)};
  }
  return std::nullopt;
}

std::optional<ResultCellBadge> result_text_badge(std::string_view stored) {
  const std::string_view text = model::trim_unicode(stored);
  if (text.empty() || text == "-") return std::nullopt;
  if (text.starts_with('[') || text.starts_with('{')) {
    auto parsed = json::parse(text);
    if (!parsed) {
      return ResultCellBadge{std::string(platform::unicode::truncate_chars(text, kRawTextBadgeChars)), std::nullopt,
                             BadgeTone::Warning};
    }
    if (auto badge = result_cell_badge(*parsed)) return badge;
  } else if (text.size() == 3 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return ResultCellBadge{std::string(text), std::nullopt,
                           status_tone(static_cast<std::uint64_t>(std::stoi(std::string(text))))};
  }
  return ResultCellBadge{"200", std::nullopt, BadgeTone::Success};
}

}  // namespace korvell::connector_kit
