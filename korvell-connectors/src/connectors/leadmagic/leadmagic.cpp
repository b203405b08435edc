#include "connectors/leadmagic/leadmagic.hpp"

#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::string_view kCompanyMissing =
    "Add a company domain or company_name so Email Finder can resolve the address. If you only have the B2B "
    "profile URL, use /v1/people/b2b-profile-to-email to get the work email directly.";

const json::Value* text_member(const json::Value& answer, std::string_view key) {
  const json::Value* member = answer.is_object() ? answer.as_object().find(key) : nullptr;
  return member != nullptr && member->is_string() ? member : nullptr;
}

}  // namespace

std::optional<std::string> leadmagic_error_class(std::uint16_t status, const json::Value& answer) {
  if (status != 400) return std::nullopt;
  const json::Value* code = text_member(answer, "code");
  if (code == nullptr || code->as_string() != "validation_error") return std::nullopt;
  const json::Value* detail = text_member(answer, "detail");
  if (detail != nullptr && detail->as_string() == kCompanyMissing) return "input_missing";
  return "provider_validation";
}

std::optional<std::string> leadmagic_error_message(std::uint16_t status, const json::Value& answer) {
  if (!leadmagic_error_class(status, answer)) return std::nullopt;
  const json::Value* detail = text_member(answer, "detail");
  if (detail == nullptr) return std::nullopt;
  const std::string_view trimmed = platform::unicode::trim(detail->as_string());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> LeadMagicProvider::error_class_from_answer(std::uint16_t status,
                                                                      const json::Value& answer) const {
  return leadmagic_error_class(status, answer);
}

std::optional<std::string> LeadMagicProvider::error_message_from_answer(std::uint16_t status,
                                                                        const json::Value& answer) const {
  return leadmagic_error_message(status, answer);
}

}  // namespace korvell::connectors
