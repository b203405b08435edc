#include "model/labels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvell::model {
namespace {

TEST(LabelText, RefusesBlankLongAndHazardousText) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"Company", true},
      {"   ", false},
      {"\t\xE3\x80\x80", false},  // tab and ideographic space only
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
      {"   " + std::string(250, 'a') + "   ", false},  // surrounding spaces count
      {"a\xE2\x80\x8D"
       "b",
       false},  // U+200D
      {"a\xE2\x80\xAE"
       "b",
       false},  // U+202E
      {"a\xE2\x81\xA6"
       "b",
       false},  // U+2066
      {"a\xEF\xBB\xBF"
       "b",
       false},  // U+FEFF
      {"a\xC2\xAD"
       "b",
       false},  // U+00AD
      {"a\tb", false},
      {"a\xC2\xA0"
       "b",
       true},  // U+00A0 is fine inside
      {"caf\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    auto result = validate_label_text("field label", c.text);
    EXPECT_EQ(result.has_value(), c.ok) << c.text;
    if (!result) {
      EXPECT_EQ(result.error(), ModelError::invalid_value("field label"));
    }
  }
}

TEST(UniqueLabel, SuffixesTakenLabelsCaseInsensitively) {
  struct Case {
    std::string base;
    std::vector<std::string> existing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  Name  ", {"name"}, "Name 2"},
      {"Name", {"name", "NAME 2"}, "Name 3"},
      {"Name", {}, "Name"},
      {std::string(85, 'x'), {}, std::string(85, 'x')},  // a free base is never cut
      {std::string(85, 'x'), {std::string(85, 'x')}, std::string(78, 'x') + " 2"},
      // byte 78 falls inside a two-byte character: the cut moves back
      {std::string(77, 'x') + "\xC3\xA9" + "yyy",
       {std::string(77, 'x') + "\xC3\xA9" + "yyy"},
       std::string(77, 'x') + " 2"},
      // final sigma: ΟΔΟΣ lower-cases to οδος
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}, "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(unique_label(c.base, c.existing), c.expected) << c.base;
}

TEST(UniqueImportLabels, NumbersRepeatedColumnsAgainstTableAndEachOther) {
  ImportColumnPlan plan;
  plan.columns.push_back({0, "Email", ImportColumnEntry::NewField{"Email"}});
  plan.columns.push_back({1, std::nullopt, ImportColumnEntry::ExistingField{"f1"}});
  plan.columns.push_back({2, "Email", ImportColumnEntry::NewField{"Email"}});
  plan.columns.push_back({3, std::nullopt, ImportColumnEntry::Skip{}});
  const std::vector<std::string> existing = {"Email"};

  auto result = unique_import_labels(plan, existing);
  EXPECT_EQ(result.columns[0].proposed_label, "Email 2");
  EXPECT_EQ(std::get<ImportColumnEntry::NewField>(result.columns[0].target).label, "Email 2");
  EXPECT_EQ(result.columns[1], plan.columns[1]);
  EXPECT_EQ(result.columns[2].proposed_label, "Email 3");
  EXPECT_EQ(std::get<ImportColumnEntry::NewField>(result.columns[2].target).label, "Email 3");
  EXPECT_EQ(result.columns[3], plan.columns[3]);
}

TEST(FieldKey, DerivesKeysFromLabels) {
  struct Case {
    std::string label;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  Company Name (HQ)  ", "company_name_hq"},
      {"Caf\xC3\xA9", "caf"},
      {"%%%", "field_7"},
      {"\xC3\x9Cn\xC3\xAF"
       "code",
       "n_code"},
      {std::string(70, 'a'), std::string(64, 'a')},
      {std::string(63, 'a') + " b", std::string(63, 'a')},  // cut leaves a trailing "_"
  };
  for (const auto& c : cases) EXPECT_EQ(field_key_from_label(c.label, 7), c.expected) << c.label;
}

TEST(FieldKey, UniqueKeySuffixesFromTheBase) {
  const std::vector<std::string> keys = {"email", "email_2"};
  EXPECT_EQ(unique_field_key("Email", keys, 3).value(), "email_3");
  EXPECT_EQ(unique_field_key("Phone", keys, 3).value(), "phone");
}

TEST(UserId, AcceptsOnlyTheUserPrefixForm) {
  EXPECT_EQ(parse_user_id("  user_abc ").value(), "user_abc");
  EXPECT_EQ(parse_user_id("user_").value(), "user_");
  for (const std::string& bad :
       std::vector<std::string>{"User_abc", "user-abc", "usr_1", "", "user_" + std::string(124, 'a')}) {
    EXPECT_EQ(parse_user_id(bad).error(), ModelError::invalid_value("user id")) << bad;
  }
}

TEST(LiveApiKey, NeedsPrefixLengthAndVariedLowerHex) {
  const std::string digits = "0123456789abcdef0123456789abcdef0123456789abcdef";
  struct Case {
    std::string key;
    bool live;
  };
  const std::vector<Case> cases = {
      {std::string(kLiveApiKeyPrefix) + digits, true},
      {std::string(kLiveApiKeyPrefix) + digits.substr(1), false},
      {std::string(kLiveApiKeyPrefix) + digits + "0", false},
      {std::string(kLiveApiKeyPrefix) + "0123456789ABCDEF0123456789abcdef0123456789abcdef", false},
      {std::string(kLiveApiKeyPrefix) + std::string(48, 'a'), false},
      {std::string(kLiveApiKeyPrefix) + "0123456" + std::string(41, '0'), false},  // 7 distinct
      {std::string(kLiveApiKeyPrefix) + "01234567" + std::string(40, '0'), true},  // 8 distinct
      {"xxx_live_" + digits, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_live_api_key(c.key), c.live) << c.key;
}

TEST(LinkedinProfileKey, KeysOnlyLinkedinAddresses) {
  EXPECT_EQ(linkedin_profile_key("https://www.linkedin.com/in/Jane-Doe/?trk=x"), "linkedin.com/in/jane-doe");
  EXPECT_EQ(linkedin_profile_key("https://example.com/in/jane"), std::nullopt);
  EXPECT_EQ(linkedin_profile_key("not a url"), std::nullopt);
}

TEST(RequireNonBlank, ReturnsTextOrEmptyValue) {
  EXPECT_EQ(require_non_blank("provider", " x ").value(), " x ");
  EXPECT_EQ(require_non_blank("provider", " \n").error(), ModelError::empty_value("provider"));
}

}  // namespace
}  // namespace korvell::model
