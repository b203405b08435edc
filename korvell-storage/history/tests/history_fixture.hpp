// An unkeyed in-memory store and one-value reads for the commit log tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"

namespace korvell::storage::history_testing {

inline WorkspaceStore memory_store() {
  auto store = open_in_memory_workspace_store();
  if (!store) throw std::runtime_error("in-memory store did not open");
  return std::move(*store);
}

inline std::int64_t count_rows(WorkspaceStore& store, const std::string& sql) {
  auto n = query_int(store.connection(), sql);
  if (!n) ADD_FAILURE() << sql << ": " << store.connection().last_error_message();
  return n ? *n : -1;
}

inline std::optional<std::string> text_of(WorkspaceStore& store, const std::string& sql) {
  auto v = query_optional_string(store.connection(), sql);
  return v ? *v : std::optional<std::string>("<error>");
}

}  // namespace korvell::storage::history_testing
