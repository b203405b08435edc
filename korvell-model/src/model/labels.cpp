#include "model/labels.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "model/identifier.hpp"
#include "model/unicode_text.hpp"
#include "model/validation/url_normalization.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::model {

namespace unicode = platform::unicode;

namespace {

bool is_forbidden_label_char(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Labels compare by their trimmed, lower-cased form.
std::string label_key(std::string_view label) { return unicode_lower(trim_unicode(label)); }

}  // namespace

ModelResult<void> validate_label_text(std::string_view subject, std::string_view text) {
  auto refuse = [&] { return std::unexpected(ModelError::invalid_value(std::string(subject))); };
  if (trim_unicode(text).empty()) return refuse();
  if (!unicode::is_valid_utf8(text)) return refuse();
  if (unicode::char_count(text) > kMaxLabelChars) return refuse();
  for (const auto& scalar : unicode::Utf8Scalars(text)) {
    if (is_forbidden_label_char(scalar.value)) return refuse();
  }
  return {};
}

std::string unique_label(std::string_view base, std::span<const std::string> existing) {
  std::set<std::string> taken;
  for (const auto& label : existing) taken.insert(label_key(label));
  const std::string_view trimmed = trim_unicode(base);
  if (!taken.contains(label_key(trimmed))) return std::string(trimmed);
  for (std::uint64_t n = 2;; ++n) {
    const std::string suffix = fmt::format(" {}", n);
    const std::size_t room = kMaxSuffixedLabelBytes > suffix.size() ? kMaxSuffixedLabelBytes - suffix.size() : 0;
    std::string candidate(unicode::truncate_bytes(trimmed, room));
    candidate += suffix;
    if (!taken.contains(label_key(candidate))) return candidate;
  }
}

ImportColumnPlan unique_import_labels(ImportColumnPlan plan, std::span<const std::string> existing_labels) {
  std::vector<std::string> assigned(existing_labels.begin(), existing_labels.end());
  for (auto& column : plan.columns) {
    if (!column.proposed_label) continue;
    std::string label = unique_label(*column.proposed_label, assigned);
    if (auto* created = std::get_if<ImportColumnEntry::NewField>(&column.target)) created->label = label;
    column.proposed_label = label;
    assigned.push_back(std::move(label));
  }
  return plan;
}

std::string field_key_from_label(std::string_view label, std::uint64_t fallback_number) {
  const std::string_view trimmed = trim_unicode(label);
  std::string key;
  for (std::size_t i = 0; i < trimmed.size();) {
    const auto b = static_cast<unsigned char>(trimmed[i]);
    const std::size_t len = unicode::decode_at(trimmed, i).length;
    const bool ascii_alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    if (ascii_alnum) {
      key.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b));
    } else if (key.empty() || key.back() != '_') {
      key.push_back('_');  // runs collapse as they are written
    }
    i += len;
  }
  if (key.size() > kMaxGeneratedKeyBytes) key.resize(kMaxGeneratedKeyBytes);
  const auto first = key.find_first_not_of('_');
  if (first == std::string::npos) return fmt::format("field_{}", fallback_number);
  const auto last = key.find_last_not_of('_');
  return key.substr(first, last - first + 1);
}

ModelResult<std::string> unique_field_key(std::string_view label, std::span<const std::string> existing_keys,
                                          std::uint64_t fallback_number) {
  const std::string base = field_key_from_label(label, fallback_number);
  auto taken = [&](const std::string& key) {
    return std::find(existing_keys.begin(), existing_keys.end(), key) != existing_keys.end();
  };
  std::string candidate = base;
  for (std::uint64_t n = 2; taken(candidate); ++n) candidate = fmt::format("{}_{}", base, n);
  const bool valid = !candidate.empty() && candidate.size() <= kMaxFieldKeyBytes &&
                     std::all_of(candidate.begin(), candidate.end(), [](char c) { return is_identifier_byte(c); });
  if (!valid) return std::unexpected(ModelError::invalid_value("field key"));
  return candidate;
}

ModelResult<std::string> parse_user_id(std::string_view text) {
  const std::string_view trimmed = trim_unicode(text);
  const bool valid = trimmed.size() >= 5 && trimmed.size() <= kMaxUserIdBytes && trimmed.starts_with("user_") &&
                     std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return is_identifier_byte(c); });
  if (!valid) return std::unexpected(ModelError::invalid_value("user id"));
  return std::string(trimmed);
}

bool is_live_api_key(std::string_view text) {
  if (!text.starts_with(kLiveApiKeyPrefix) || text.size() != kLiveApiKeyPrefix.size() + kLiveApiKeyDigits) {
    return false;
  }
  bool seen[16] = {};
  int distinct = 0;
  for (char c : text.substr(kLiveApiKeyPrefix.size())) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    if (!seen[digit]) seen[digit] = true, ++distinct;
  }
  // A key of few distinct digits is a placeholder, not an issued key.
  return distinct >= 8;
}

std::optional<std::string> linkedin_profile_key(std::string_view text) {
  UrlOptions options;
  options.linkedin_canonical = true;
  auto normalized = normalize_url(text, options);
  if (!normalized) return std::nullopt;
  const std::string prefix = std::string(kLinkedinDomain) + "/";
  if (!normalized->starts_with(prefix)) return std::nullopt;
  return normalized;
}

ModelResult<std::string_view> require_non_blank(std::string_view subject, std::string_view text) {
  if (trim_unicode(text).empty()) return std::unexpected(ModelError::empty_value(std::string(subject)));
  return text;
}

}  // namespace korvell::model
