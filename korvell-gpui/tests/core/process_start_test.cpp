#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "connector_kit/provider_catalog.hpp"
#include "gpui/core/app/help_links.hpp"
#include "gpui/core/app/process_services.hpp"
#include "gpui/core/app/process_start.hpp"

namespace korvell::gpui {
namespace {

TEST(DeepLinkFromArg, AcceptsOnlyWellFormedLinks) {
  struct Case {
    std::string arg;
    bool accepted;
  };
  const Case cases[] = {
      {"korvell://invite?code=x", true},
      {"KORVELL://Interface/AbC", true},  // letters kept as given
      {"korvell://", true},
      {"korvell:/", false},
      {"https://korvell.app", false},
      {"korvell://has space", false},
      {"korvell://tab\there", false},
      {std::string("korvell://x\x7f"), false},
      {"korvell://" + std::string(8182, 'a'), true},
      {"korvell://" + std::string(8183, 'a'), false},
      {std::string("korvell://\xff\xfe"), false},
  };
  for (const auto& c : cases) {
    auto link = deep_link_from_arg(c.arg);
    EXPECT_EQ(link.has_value(), c.accepted) << c.arg.substr(0, 40);
    if (link) {
      EXPECT_EQ(*link, c.arg);
    }
  }
}

TEST(DeepLinkFromArg, MoreThanSixtyFourLinksDropThemAll) {
  std::vector<std::string> args{"korvell", "--other", "not-a-link"};
  for (int i = 0; i < 64; ++i) args.push_back("korvell://interface/t" + std::to_string(i));
  auto links = collect_deep_links(args);
  ASSERT_EQ(links.size(), 64u);
  EXPECT_EQ(links.front(), "korvell://interface/t0");
  EXPECT_EQ(links.back(), "korvell://interface/t63");
  args.push_back("korvell://interface/t64");
  EXPECT_TRUE(collect_deep_links(args).empty());
}

TEST(HelperMode, OnlyTheFirstArgumentAloneRunsTheResolver) {
  EXPECT_EQ(helper_mode(std::vector<std::string>{"korvell"}), HelperMode::none);
  EXPECT_EQ(helper_mode(std::vector<std::string>{"korvell", "--korvell-auth-resolve"}), HelperMode::run);
  EXPECT_EQ(helper_mode(std::vector<std::string>{"korvell", "--korvell-auth-resolve", "x"}), HelperMode::refuse);
  EXPECT_EQ(helper_mode(std::vector<std::string>{"korvell", "x", "--korvell-auth-resolve"}), HelperMode::none);
}

TEST(RestrictDataFolder, DropsGroupAndOtherBitsButNeverFollowsALink) {
  auto base = std::filesystem::temp_directory_path() / ("korvell-restrict-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "open");
  std::filesystem::create_directories(base / "target");
  ::chmod((base / "open").c_str(), 0755);
  ::chmod((base / "target").c_str(), 0755);
  std::filesystem::create_directory_symlink(base / "target", base / "link");
  restrict_data_folder(base / "open");
  restrict_data_folder(base / "link");
  struct stat st {};
  ::stat((base / "open").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::stat((base / "target").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  std::filesystem::remove_all(base);
}

TEST(HelpLinks, MailtoAndAboutTexts) {
  EXPECT_EQ(encode_mailto_field("Security report"), "Security%20report");
  EXPECT_EQ(encode_mailto_field("a-b.c_d~é"), "a-b.c_d~%C3%A9");
  EXPECT_EQ(security_report_url("sec@x.test"), "mailto:sec@x.test?subject=Security%20report");
  const std::string support = contact_support_url("help@x.test");
  EXPECT_EQ(
      support.rfind(
          "mailto:help@x.test?subject=Korvell%20support&body=%0A%0A---%0AApp%20version%3A%200.1.70%0AOS%3A%20", 0),
      0u);
  EXPECT_TRUE(support.ends_with("%0A"));
  EXPECT_EQ(release_notes_url("https://w.test"), "https://w.test/docs/release-notes#v0.1.70");

  const std::string about = about_text(agent_runtime_manifest());
  EXPECT_EQ(about.rfind("Version 0.1.70\n\nAgent runtimes:\nClaude Agent 0.85.1\nCodex 2.1.1\nGitHub Copilot 1.0.107\n"
                        "Gemini CLI 0.67.0\nBrowser MCP 0.0.84\nCursor ",
                        0),
            0u);
  EXPECT_EQ(about_rows(agent_runtime_manifest()).size(), 11u);
  EXPECT_FALSE(about.ends_with("\n"));
  // Non-string members add no row; unknown packages keep their name; a broken manifest leaves the fixed rows.
  auto rows = about_rows(R"({"dependencies":{"n":1,"o":{},"@x/y":"2.0"}})");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], AboutRow("@x/y", "2.0"));
  EXPECT_EQ(about_rows("{").size(), 6u);
}

TEST(ProviderPacks, AllBuiltInPacksLoadAndTheCatalogueIsInstalled) {
  EXPECT_EQ(load_provider_packs(), 24u);
  ASSERT_NE(connector_kit::find_catalog_provider("spider"), nullptr);
  EXPECT_NE(connector_kit::provider_hooks_for("spider"), nullptr);
  EXPECT_TRUE(connector_kit::catalog_method_available("korvell", "send_row"));
}

}  // namespace
}  // namespace korvell::gpui
