#include <gtest/gtest.h>

#include "connector_kit/outcome_class.hpp"
#include "connector_kit/provider_error_class.hpp"

namespace korvell::connector_kit {
namespace {

TEST(OutcomeClass, NamesReadBackExactly) {
  const auto all = all_outcome_classes();
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(outcome_class_name(all.front()), "valid");
  EXPECT_EQ(outcome_class_name(all.back()), "rejected");
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
    EXPECT_EQ(parse_outcome_class(outcome_class_name(all[i])), all[i]);
  }
  EXPECT_EQ(parse_outcome_class("catch_all"), OutcomeClass::CatchAll);
  for (std::string_view bad : {"Catch_all", " valid", "", "valid "}) EXPECT_EQ(parse_outcome_class(bad), std::nullopt);

  EXPECT_EQ(parse_result_capability("email_validation"), ResultCapability::EmailValidation);
  EXPECT_EQ(result_capability_name(ResultCapability::ListImport), "list_import");
  EXPECT_EQ(parse_result_capability("Email_finder"), std::nullopt);
}

TEST(ProviderErrorClass, StatusesAndWireWords) {
  using E = ProviderErrorClass;
  struct Case {
    std::optional<std::uint16_t> status;
    E expected;
  };
  const Case cases[] = {{std::nullopt, E::ProviderUnavailable},
                        {401, E::AuthFailed},
                        {402, E::PaymentRequired},
                        {403, E::Forbidden},
                        {404, E::InvalidInput},
                        {422, E::InvalidInput},
                        {408, E::ProviderUnavailable},
                        {429, E::RateLimited},
                        {499, E::InvalidInput},
                        {200, E::ProviderUnavailable},
                        {500, E::ProviderUnavailable},
                        {503, E::ProviderUnavailable},
                        {399, E::ProviderUnavailable}};
  for (const auto& c : cases) EXPECT_EQ(error_class_for_status(c.status), c.expected) << c.status.value_or(0);

  EXPECT_EQ(parse_provider_error_class("auth_failed"), E::AuthFailed);
  for (std::string_view bad : {"Auth_failed", " auth_failed", "auth-failed", ""}) {
    EXPECT_EQ(parse_provider_error_class(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(provider_error_wire_word(E::ProviderResponseLost), "provider_response_lost");
  EXPECT_EQ(provider_error_label(E::ProviderCircuitOpen), provider_error_label(E::ProviderUnavailable));
  EXPECT_EQ(provider_error_label(E::CredentialUnavailable), "Key unavailable");
  for (int i = 0; i <= static_cast<int>(E::Internal); ++i) {
    const auto c = static_cast<E>(i);
    EXPECT_EQ(parse_provider_error_class(provider_error_wire_word(c)), c);
  }
}

}  // namespace
}  // namespace korvell::connector_kit
