// A real encrypted workspace file in a private temporary folder, with one
// table, behind the shared handles the window passes to every command.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "desktop_runtime/table/command_frame.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/database/workspace_opener.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime::testing {

class EncryptedWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::array<std::uint8_t, storage::DatabaseKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    storage::DatabaseKey key(bytes);
    auto store = storage::open_workspace_database(folder_.path() / "workspace.sqlite3", key);
    ASSERT_TRUE(store.has_value()) << store.error().message();
    auto table = storage::create_table_command(*store, std::string("People"));
    ASSERT_TRUE(table.has_value()) << table.error().message();
    table_id_ = *table;
    handle_.store = std::make_shared<storage::WorkspaceStoreLock>(std::move(*store));
    handle_.fence = std::make_shared<AuthFence>();
  }

  template <typename F>
  auto with_store(F&& f) {
    return *handle_.store->with(std::forward<F>(f));
  }
  std::int64_t count(const std::string& sql) {
    return with_store([&](storage::WorkspaceStore& s) { return storage::query_int(s.connection(), sql).value_or(-1); });
  }
  std::string text(const std::string& sql) {
    return with_store([&](storage::WorkspaceStore& s) {
      return storage::query_optional_string(s.connection(), sql).value_or(std::nullopt).value_or("<none>");
    });
  }

  TempFolder folder_;
  WorkspaceHandle handle_;
  std::string table_id_;
};

}  // namespace korvell::desktop_runtime::testing
