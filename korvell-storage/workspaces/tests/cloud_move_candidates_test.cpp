#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "storage/workspaces/cloud/move_candidates.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

WorkspaceEntry named(std::string name, std::optional<std::string> owner = std::nullopt) {
  WorkspaceEntry e;
  e.name = std::move(name);
  e.owner_subject = std::move(owner);
  return e;
}

TEST(DefaultWorkspaceName, FirstFreeNameOfTheSameOwner) {
  struct Case {
    std::string name;
    std::vector<WorkspaceEntry> entries;
    std::optional<std::string> subject;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"empty registry", {}, std::nullopt, "My Workspace"},
      {"case ignored", {named("My Workspace"), named("my workspace 2")}, std::nullopt, "My Workspace 3"},
      {"other owner",
       {named("My Workspace", "acct_2"), named("My Workspace 2", "acct_2")},
       std::nullopt,
       "My Workspace"},
      {"signed in", {named("My Workspace"), named("MY WORKSPACE", "acct_1")}, std::string("acct_1"), "My Workspace 2"},
      {"all taken",
       {named("My Workspace"), named("My Workspace 2"), named("My Workspace 3")},
       std::nullopt,
       "My Workspace 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_default_workspace_name(c.entries, c.subject), c.expected) << c.name;
}

class MoveCandidatesTest : public ::testing::Test {
 protected:
  const std::filesystem::path& data() const { return dir.path(); }
  // A registered local workspace with an opened (non-empty) database.
  WorkspaceEntry workspace(const std::string& name, std::optional<std::string> owner = std::nullopt) {
    auto registry = read_workspace_registry(data()).value();
    auto entry = register_workspace(registry, data(), name, owner, std::nullopt).value();
    auto key = load_or_create_workspace_key(keychain.callbacks(), entry.path, entry.id).value();
    EXPECT_TRUE(open_workspace_database(entry.path, key).has_value());
    return entry;
  }
  Result<MoveCandidates> choose(std::optional<std::string> chosen, std::optional<std::string> subject = "acct_1") {
    return choose_workspace_to_move(data(), keychain.callbacks(), chosen, subject);
  }

  TempFolder dir;
  MemoryKeychain keychain;
};

TEST_F(MoveCandidatesTest, NoRegistryMeansNothingToMove) {
  EXPECT_TRUE(std::holds_alternative<MoveCandidates::None>(choose(std::nullopt).value().choice));
  EXPECT_EQ(choose(std::string("ws_x")).error().message(), "invalid the chosen workspace cannot move");
  EXPECT_FALSE(entry_exists(data() / "workspaces.json"));
}

TEST_F(MoveCandidatesTest, OnlyLocalWorkspacesWithADatabaseOfThisAccount) {
  (void)read_workspace_registry(data());  // the first entry has no database yet
  auto mine = workspace("Mine", std::string("acct_1"));
  (void)workspace("Theirs", std::string("acct_2"));
  auto one = choose(std::nullopt);
  ASSERT_TRUE(one.has_value()) << one.error().message();
  ASSERT_TRUE(std::holds_alternative<MoveCandidates::One>(one->choice));
  EXPECT_EQ(std::get<MoveCandidates::One>(one->choice).summary.id, mine.id);

  auto registry = read_workspace_registry(data()).value();
  auto bound = register_workspace(registry, data(), "Bound", std::string("acct_1"),
                                  CloudBinding{"cloud_9", std::nullopt, std::nullopt})
                   .value();
  EXPECT_EQ(choose(bound.id).error().message(), "invalid the chosen workspace cannot move");
  EXPECT_EQ(std::get<MoveCandidates::One>(choose(mine.id).value().choice).summary.name, "Mine");
}

TEST_F(MoveCandidatesTest, SeveralCandidatesDropThoseThatCannotOpen) {
  auto a = workspace("A");
  auto b = workspace("B");
  auto c = workspace("C");
  keychain.slots.erase(workspace_key_slot(b));  // its database no longer opens
  auto many = choose(std::nullopt, std::nullopt);
  ASSERT_TRUE(many.has_value()) << many.error().message();
  ASSERT_TRUE(std::holds_alternative<MoveCandidates::Many>(many->choice));
  std::vector<std::string> ids;
  for (const auto& s : std::get<MoveCandidates::Many>(many->choice).summaries) ids.push_back(s.id);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> expected = {a.id, c.id};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);

  keychain.slots.clear();
  auto none = choose(std::nullopt, std::nullopt);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().is<ModelError::StorageFailed>());
}

TEST_F(MoveCandidatesTest, EmptyDatabaseFilesAreNotListed) {
  auto registry = read_workspace_registry(data()).value();
  auto entry = register_workspace(registry, data(), "Empty", std::nullopt, std::nullopt).value();
  make_private_folder(data() / "projects");
  write_file(entry.path, "");
  EXPECT_TRUE(std::holds_alternative<MoveCandidates::None>(choose(std::nullopt, std::nullopt).value().choice));
}

TEST_F(MoveCandidatesTest, CloudCopySummaryOnlyWhenACopyExists) {
  (void)read_workspace_registry(data());
  EXPECT_EQ(summarize_cloud_copy(data(), keychain.callbacks(), "cloud_1").value(), std::nullopt);
  auto registry = read_workspace_registry(data()).value();
  auto copy =
      register_workspace(registry, data(), "Copy", std::nullopt, CloudBinding{"cloud_1", std::nullopt, std::nullopt})
          .value();
  auto key = load_or_create_workspace_key(keychain.callbacks(), copy.path, copy.id).value();
  ASSERT_TRUE(open_workspace_database(copy.path, key).has_value());
  auto summary = summarize_cloud_copy(data(), keychain.callbacks(), "cloud_1");
  ASSERT_TRUE(summary.has_value()) << summary.error().message();
  ASSERT_TRUE(summary->has_value());
  EXPECT_EQ((*summary)->id, copy.id);
}

}  // namespace
}  // namespace korvell::storage
