#include "storage/workspaces/registry/workspace_registry.hpp"

#include <gtest/gtest.h>

#include "storage/workspaces/registry/validation.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

constexpr char kId1[] = "ws_0123456789abcdef0123456789abcdef";
constexpr char kId2[] = "ws_fedcba9876543210fedcba9876543210";

NativeCloudScope scope_for(const std::string& subject = "acct_1") {
  return NativeCloudScope{"https://claims.example",
                          "https://sync.example",
                          "https://issuer.example",
                          subject,
                          "device_1",
                          "cloud_ws",
                          "instance_1",
                          7};
}

class RegistryTest : public ::testing::Test {
 protected:
  const std::filesystem::path& data() const { return dir.path(); }
  std::filesystem::path registry_file() const { return data() / "workspaces.json"; }

  WorkspaceEntry local_entry(const std::string& id, bool active = false) const {
    WorkspaceEntry e;
    e.id = id;
    e.name = "Workspace " + id.substr(3, 4);
    e.path = std::filesystem::path("projects") / (id + ".sqlite3");
    e.is_active = active;
    return e;
  }

  WorkspaceEntry native_entry(const std::string& id) const {
    WorkspaceEntry e = local_entry(id);
    e.kind = WorkspaceKind::Cloud;
    e.owner_subject = "acct_1";
    e.cloud = CloudBinding{"cloud_ws", "instance_1", scope_for()};
    return e;
  }

  void write_registry(std::uint32_t version, const std::vector<WorkspaceEntry>& entries) {
    write_file(registry_file(), encode_registry_file(RegistryFile{version, entries}));
  }

  std::vector<WorkspaceEntry> resolved(std::vector<WorkspaceEntry> entries) const {
    for (auto& e : entries) e.path = data() / "projects" / e.path.filename();
    return entries;
  }

  std::string error_text(const Result<WorkspaceRegistry>& r) const {
    return r ? std::string("ok") : r.error().message();
  }

  TempFolder dir;
};

TEST_F(RegistryTest, MissingFileCreatesTheFirstWorkspace) {
  auto first = read_workspace_registry(data());
  ASSERT_TRUE(first.has_value()) << first.error().message();
  ASSERT_EQ(first->workspaces.size(), 1u);
  const auto& e = first->workspaces[0];
  EXPECT_EQ(e.name, "My Workspace");
  EXPECT_TRUE(e.is_active);
  EXPECT_EQ(e.kind, WorkspaceKind::Local);
  EXPECT_EQ(e.path, data() / "projects" / (e.id + ".sqlite3"));
  std::string text = read_file(registry_file());
  EXPECT_TRUE(text.starts_with("{\n  \"version\": 2,\n  \"workspaces\": [\n    {\n      \"id\": \"" + e.id + "\","));
  EXPECT_NE(text.find("\"path\": \"projects/" + e.id + ".sqlite3\""), std::string::npos);
  EXPECT_FALSE(text.ends_with("\n"));
  auto second = read_workspace_registry(data());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->workspaces, first->workspaces);
}

TEST_F(RegistryTest, MissingFileAdoptsAnExistingFirstLocalDatabase) {
  std::filesystem::create_directories(data() / "projects");
  write_file(data() / "projects" / "local.sqlite3", "");
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value());
  EXPECT_EQ(registry->workspaces[0].path, data() / "projects" / "local.sqlite3");
  EXPECT_EQ(workspace_key_slot(registry->workspaces[0]), "local-data-key-v1");
}

TEST_F(RegistryTest, RefusedFilesAndTheirTexts) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  auto entry = encode_registry_file(RegistryFile{2, {local_entry(kId1, true)}});
  std::string with_version0 = entry;
  with_version0.replace(with_version0.find("\"version\": 2"), 12, "\"version\": 0");
  std::string with_version4 = entry;
  with_version4.replace(with_version4.find("\"version\": 2"), 12, "\"version\": 4");
  std::string duplicate = entry;
  duplicate.replace(duplicate.find("\"is_active\": true"), 17, "\"is_active\": true, \"is_active\": true");
  std::string bad_kind = entry;
  bad_kind.replace(bad_kind.find("\"local\""), 7, "\"remote\"");
  const Case cases[] = {
      {"empty file", "", "invalid workspace registry is unreadable"},
      {"cut off", entry.substr(0, entry.size() / 2), "invalid workspace registry is unreadable"},
      {"repeated member", duplicate, "invalid workspace registry is unreadable"},
      {"unknown kind", bad_kind, "invalid workspace registry is unreadable"},
      {"no entries", "{\"version\": 2, \"workspaces\": []}", "invalid workspace registry is empty"},
      {"version 0", with_version0, "invalid workspace registry was written by a newer version of Korvell"},
      {"version 4", with_version4, "invalid workspace registry was written by a newer version of Korvell"},
      {"too large", entry + std::string(kMaxRegistryBytes + 1 - entry.size(), ' '),
       "invalid workspace registry exceeds limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(registry_file(), c.bytes);
    EXPECT_EQ(error_text(read_workspace_registry(data())), c.expected);
    EXPECT_EQ(read_file(registry_file()), c.bytes);
    EXPECT_FALSE(entry_exists(data() / "workspaces.json.bak"));
  }
}

TEST_F(RegistryTest, ReadsEveryKnownVersionAndTheLargestFile) {
  for (std::uint32_t version : {1u, 2u, 3u}) {
    write_registry(version, {local_entry(kId1, true)});
    EXPECT_EQ(error_text(read_workspace_registry(data())), "ok") << version;
  }
  std::string text = encode_registry_file(RegistryFile{2, {local_entry(kId1, true)}});
  write_file(registry_file(), text + std::string(kMaxRegistryBytes - text.size(), ' '));
  EXPECT_EQ(error_text(read_workspace_registry(data())), "ok");
}

TEST_F(RegistryTest, NativeScopeNeedsVersionThreeAndKeepsIt) {
  write_registry(2, {local_entry(kId2, true), native_entry(kId1)});
  EXPECT_EQ(error_text(read_workspace_registry(data())), "invalid native cloud scope requires registry version 3");

  write_registry(3, {local_entry(kId2, true), native_entry(kId1)});
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value()) << registry.error().message();
  registry->workspaces[0].name = "Renamed";
  ASSERT_TRUE(save_workspace_registry(*registry, data()));
  EXPECT_NE(read_file(registry_file()).find("\"version\": 3"), std::string::npos);
  EXPECT_NE(read_file(registry_file()).find("\"route_epoch\": 7"), std::string::npos);

  registry->workspaces.pop_back();
  ASSERT_TRUE(save_workspace_registry(*registry, data()));
  EXPECT_NE(read_file(registry_file()).find("\"version\": 2"), std::string::npos);
}

TEST_F(RegistryTest, ActiveNativeEntryIsDeactivatedAndWrittenBack) {
  auto native = native_entry(kId1);
  native.is_active = true;
  write_registry(3, {native, local_entry(kId2)});
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value()) << registry.error().message();
  EXPECT_FALSE(registry->workspaces[0].is_active);
  EXPECT_TRUE(registry->workspaces[1].is_active);
  auto on_disk = decode_registry_file(read_file(registry_file()));
  ASSERT_TRUE(on_disk.has_value());
  EXPECT_FALSE(on_disk->workspaces[0].is_active);
}

TEST_F(RegistryTest, TwoActiveEntriesLeaveTheFirstActive) {
  write_registry(2, {local_entry(kId1, true), local_entry(kId2, true)});
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value());
  EXPECT_TRUE(registry->workspaces[0].is_active);
  EXPECT_FALSE(registry->workspaces[1].is_active);
}

TEST_F(RegistryTest, AbsolutePathsAreRerootedAndTheOldFileKeptOnce) {
  auto entry = local_entry(kId1, true);
  entry.path = std::filesystem::path("/elsewhere/data/projects") / (std::string(kId1) + ".sqlite3");
  write_registry(2, {entry});
  std::string original = read_file(registry_file());
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value()) << registry.error().message();
  EXPECT_EQ(registry->workspaces[0].path, data() / "projects" / (std::string(kId1) + ".sqlite3"));
  EXPECT_TRUE(registry->backup_pending);
  ASSERT_TRUE(save_workspace_registry(*registry, data()));
  EXPECT_EQ(read_file(data() / "workspaces.json.bak"), original);
  EXPECT_NE(read_file(registry_file()).find("\"path\": \"projects/"), std::string::npos);
  registry->workspaces[0].name = "Again";
  ASSERT_TRUE(save_workspace_registry(*registry, data()));
  EXPECT_EQ(read_file(data() / "workspaces.json.bak"), original);
}

TEST_F(RegistryTest, MalformedStoredPathsAreRefused) {
  for (const char* path : {"projects/x/ws.sqlite3", "ws.sqlite3", "./projects/ws.sqlite3", "/data/other/ws.sqlite3"}) {
    SCOPED_TRACE(path);
    auto entry = local_entry(kId1, true);
    entry.path = path;
    write_registry(2, {entry});
    EXPECT_EQ(error_text(read_workspace_registry(data())), "invalid invalid workspace registry path");
  }
}

TEST_F(RegistryTest, UnknownMembersAreIgnoredAndDropped) {
  write_file(registry_file(), std::string("{\"version\": 2, \"extra\": 1, \"workspaces\": [{\"id\": \"") + kId1 +
                                  "\", \"kind\": \"local\", \"name\": \"A\", \"path\": \"projects/" + kId1 +
                                  ".sqlite3\", \"is_active\": true, \"colour\": \"red\", \"owner_subject\": null}]}");
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value()) << registry.error().message();
  EXPECT_FALSE(registry->workspaces[0].owner_subject.has_value());
  ASSERT_TRUE(save_workspace_registry(*registry, data()));
  std::string text = read_file(registry_file());
  EXPECT_EQ(text.find("colour"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(text.find("owner_subject"), std::string::npos);
}

TEST_F(RegistryTest, StaleCopyCannotOverwriteANewerSave) {
  auto first = read_workspace_registry(data());
  ASSERT_TRUE(first.has_value());
  auto second = *first;
  first->workspaces[0].name = "First";
  second.workspaces[0].name = "Second";
  ASSERT_TRUE(save_workspace_registry(*first, data()));
  std::string after_first = read_file(registry_file());
  auto refused = save_workspace_registry(second, data());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_EQ(read_file(registry_file()), after_first);
  EXPECT_EQ(second.workspaces[0].name, "Second");
}

TEST_F(RegistryTest, UnsafeLockFilesStopEverySave) {
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value());
  auto lock = data() / "workspaces.json.lock";
  std::filesystem::permissions(lock, static_cast<std::filesystem::perms>(0644));
  EXPECT_FALSE(save_workspace_registry(*registry, data()).has_value());
  std::filesystem::remove(lock);
  std::filesystem::create_symlink(data() / "elsewhere.lock", lock);
  write_file(data() / "elsewhere.lock", "");
  EXPECT_FALSE(save_workspace_registry(*registry, data()).has_value());
}

TEST_F(RegistryTest, SaveGivesUpWhileAnotherHolderKeepsTheLock) {
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value());
  auto held = lock_workspace_registry(data());
  ASSERT_TRUE(held.has_value());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(save_workspace_registry(*registry, data()).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
}

TEST_F(RegistryTest, RegisteringChecksNamesAndLimits) {
  auto registry = read_workspace_registry(data());
  ASSERT_TRUE(registry.has_value());
  auto added = register_workspace(*registry, data(), "  Sales  ", std::nullopt, std::nullopt);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->name, "Sales");
  EXPECT_FALSE(added->is_active);
  EXPECT_EQ(registry->workspaces.back(), *added);

  struct Case {
    std::string name;
    std::optional<std::string> owner;
    std::string expected;
  };
  const Case cases[] = {
      {"SALES", std::nullopt, "invalid workspace name already in use"},
      {"SALES", std::string("acct_1"), "ok"},
      {"\xC3\xA9t\xC3\xA9", std::nullopt, "ok"},
      {"\xC3\x89T\xC3\x89", std::nullopt, "ok"},  // non-ASCII letters are compared exactly
      {"   ", std::nullopt, "workspace name cannot be empty"},
      {std::string(120, 'n'), std::nullopt, "ok"},
      {std::string(121, 'm'), std::nullopt, "invalid workspace name is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = register_workspace(*registry, data(), c.name, c.owner, std::nullopt);
    EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.expected);
  }
  while (registry->workspaces.size() < kMaxWorkspaces) {
    ASSERT_TRUE(register_workspace(*registry, data(), "W" + std::to_string(registry->workspaces.size()), std::nullopt,
                                   std::nullopt));
  }
  std::string before = read_file(registry_file());
  auto full = register_workspace(*registry, data(), "One more", std::nullopt, std::nullopt);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message(), "invalid workspace limit reached");
  EXPECT_EQ(read_file(registry_file()), before);
}

class RegistryValidationTest : public RegistryTest {
 protected:
  std::string validate(std::vector<WorkspaceEntry> entries) {
    auto r = validate_workspace_registry(data(), resolved(std::move(entries)));
    return r ? std::string("ok") : r.error().message();
  }
};

TEST_F(RegistryValidationTest, EntryRules) {
  struct Case {
    const char* name;
    std::function<void(std::vector<WorkspaceEntry>&)> change;
    const char* expected;
  };
  const Case cases[] = {
      {"valid", [](auto&) {}, "ok"},
      {"uppercase id",
       [](auto& e) {
         e[0].id = "ws_0123456789ABCDEF0123456789ABCDEF";
         e[0].path = e[0].id + ".sqlite3";
       },
       "ok"},
      {"31 digits", [](auto& e) { e[0].id.pop_back(); }, "invalid invalid workspace registry id"},
      {"33 digits", [](auto& e) { e[0].id += "0"; }, "invalid invalid workspace registry id"},
      {"g digit", [](auto& e) { e[0].id[5] = 'g'; }, "invalid invalid workspace registry id"},
      {"blank name", [](auto& e) { e[0].name = " \t "; }, "workspace name cannot be empty"},
      {"120 multi-byte", [](auto& e) { e[0].name = std::string(119, 'a') + "\xC3\xA9"; }, "ok"},
      {"121 characters", [](auto& e) { e[0].name = std::string(121, 'a'); }, "invalid workspace name is too long"},
      {"local database", [](auto& e) { e[0].path = "local.sqlite3"; }, "ok"},
      {"two local databases",
       [&](auto& e) {
         e[0].path = "local.sqlite3";
         e.push_back(local_entry(kId2));
         e[1].path = "local.sqlite3";
       },
       "invalid duplicate workspace registry association"},
      {"same id twice", [&](auto& e) { e.push_back(e[0]); }, "invalid duplicate workspace registry association"},
      {"cloud id with hyphen",
       [](auto& e) {
         e[0].cloud = CloudBinding{"cloud-ws", std::nullopt, std::nullopt};
       },
       "invalid cloud workspace"},
      {"cloud instance empty",
       [](auto& e) {
         e[0].cloud = CloudBinding{"cloud_ws", "", std::nullopt};
       },
       "invalid cloud instance"},
      {"subject with hyphen", [](auto& e) { e[0].owner_subject = "acct-1"; }, "ok"},
      {"subject with space", [](auto& e) { e[0].owner_subject = "acct 1"; },
       "invalid invalid workspace account subject"},
      {"path of another id", [](auto& e) { e[0].path = std::string(kId2) + ".sqlite3"; },
       "invalid invalid workspace registry path"},
      {"native valid", [&](auto& e) { e[0] = native_entry(kId1); }, "ok"},
      {"native on local database",
       [&](auto& e) {
         e[0] = native_entry(kId1);
         e[0].path = "local.sqlite3";
       },
       "invalid invalid native cloud association"},
      {"native owner differs",
       [&](auto& e) {
         e[0] = native_entry(kId1);
         e[0].owner_subject = "acct_2";
       },
       "invalid invalid native cloud association"},
      {"native without instance",
       [&](auto& e) {
         e[0] = native_entry(kId1);
         e[0].cloud->instance_id.reset();
       },
       "invalid invalid native cloud association"},
      {"native scope repeated",
       [&](auto& e) {
         e[0] = native_entry(kId1);
         e.push_back(native_entry(kId2));
       },
       "invalid invalid native cloud association"},
      {"native scope invalid",
       [&](auto& e) {
         e[0] = native_entry(kId1);
         e[0].cloud->native_scope->issuer = "http://issuer";
       },
       "invalid invalid native cloud scope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WorkspaceEntry> entries = {local_entry(kId1, true)};
    c.change(entries);
    EXPECT_EQ(validate(entries), c.expected);
  }
}

TEST_F(RegistryValidationTest, CountIsCheckedFirst) {
  std::vector<WorkspaceEntry> entries(33, local_entry(kId1));
  EXPECT_EQ(validate(entries), "invalid workspace limit reached");
  EXPECT_EQ(validate({}), "ok");
}

TEST_F(RegistryValidationTest, LinksInPlaceOfFilesOrFolders) {
  std::filesystem::create_directories(data() / "projects");
  auto db = data() / "projects" / (std::string(kId1) + ".sqlite3");
  write_file(data() / "projects" / "real.sqlite3", "");
  std::filesystem::create_symlink(data() / "projects" / "real.sqlite3", db);
  EXPECT_EQ(validate({local_entry(kId1)}), "invalid invalid workspace registry path");
  std::filesystem::remove(db);
  write_file(db, "");
  EXPECT_EQ(validate({local_entry(kId1)}), "ok");

  // A data folder reached through a link is fine; a "projects" link elsewhere is not.
  TempFolder other;
  auto linked_data = other.path() / "data-link";
  std::filesystem::create_directory_symlink(data(), linked_data);
  auto through_link = resolved({local_entry(kId1)});
  through_link[0].path = linked_data / "projects" / through_link[0].path.filename();
  EXPECT_TRUE(validate_workspace_registry(linked_data, through_link).has_value());

  std::filesystem::remove_all(data() / "projects");
  std::filesystem::create_directories(other.path() / "elsewhere");
  std::filesystem::create_directory_symlink(other.path() / "elsewhere", data() / "projects");
  EXPECT_EQ(validate({local_entry(kId1)}), "invalid invalid workspace registry path");
}

}  // namespace
}  // namespace korvell::storage
