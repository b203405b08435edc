#include "storage/workspaces/registry/validation.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "storage/database/files/file_checks.hpp"

namespace korvell::storage {

namespace {

constexpr std::size_t kMaxSubjectBytes = 256;
constexpr std::size_t kMaxCloudIdBytes = 128;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_registry_id(std::string_view id) {
  if (id.size() != 35 || !id.starts_with("ws_")) return false;
  for (char c : id.substr(3)) {
    if (!is_hex(c)) return false;
  }
  return true;
}

bool is_cloud_identifier(std::string_view id) {
  if (id.empty() || id.size() > kMaxCloudIdBytes) return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) return storage_failed();
  return resolved;
}

Result<void> check_projects_folder(const std::filesystem::path& data_folder) {
  auto projects = data_folder / kProjectsFolderName;
  struct stat st {};
  if (::stat(projects.c_str(), &st) != 0) return {};
  auto data = canonical_path(data_folder);
  if (!data) return std::unexpected(data.error());
  auto resolved = canonical_path(projects);
  if (!resolved) return std::unexpected(resolved.error());
  if (*data / kProjectsFolderName != *resolved) return invalid_value("invalid workspace registry path");
  return {};
}

Result<void> check_database_file(const std::filesystem::path& data_folder, const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return storage_failed();
  }
  if (!S_ISREG(st.st_mode)) return invalid_value("invalid workspace registry path");
  auto projects = canonical_path(data_folder / kProjectsFolderName);
  if (!projects) return std::unexpected(projects.error());
  if (!path.has_filename()) return invalid_value("invalid workspace registry path");
  auto resolved = canonical_path(path);
  if (!resolved) return std::unexpected(resolved.error());
  if (*projects / path.filename() != *resolved) return invalid_value("invalid workspace registry path");
  return {};
}

}  // namespace

bool is_account_subject(std::string_view subject) {
  if (subject.empty() || subject.size() > kMaxSubjectBytes) return false;
  for (char c : subject) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Result<void> validate_workspace_registry(const std::filesystem::path& data_folder,
                                         const std::vector<WorkspaceEntry>& entries) {
  if (entries.size() > kMaxWorkspaces) return invalid_value("workspace limit reached");
  if (auto r = check_projects_folder(data_folder); !r) return r;
  const auto projects = data_folder / kProjectsFolderName;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (!is_registry_id(e.id)) return invalid_value("invalid workspace registry id");
    auto name = platform::unicode::trim(e.name);
    if (name.empty()) return fail(ModelError::EmptyValue{"workspace name"});
    if (platform::unicode::char_count(name) > kMaxWorkspaceNameChars)
      return invalid_value("workspace name is too long");
    const auto own_database = projects / (e.id + ".sqlite3");
    if (e.cloud && !e.cloud->native_scope) {
      if (!is_cloud_identifier(e.cloud->workspace_id)) return invalid_value("cloud workspace");
      if (e.cloud->instance_id && !is_cloud_identifier(*e.cloud->instance_id)) return invalid_value("cloud instance");
    }
    if (e.has_native_scope()) {
      const auto& scope = *e.cloud->native_scope;
      if (auto r = validate_native_cloud_scope(scope); !r) return r;
      bool associated = e.path == own_database && e.kind == WorkspaceKind::Cloud && e.owner_subject &&
                        *e.owner_subject == scope.subject && e.cloud->workspace_id == scope.workspace_id &&
                        e.cloud->instance_id && *e.cloud->instance_id == scope.instance_id;
      for (std::size_t j = 0; associated && j < i; ++j) {
        if (entries[j].has_native_scope() && *entries[j].cloud->native_scope == scope) associated = false;
      }
      if (!associated) return invalid_value("invalid native cloud association");
    }
    if (e.owner_subject && !is_account_subject(*e.owner_subject)) {
      return invalid_value("invalid workspace account subject");
    }
    if (e.path != own_database && e.path != projects / "local.sqlite3") {
      return invalid_value("invalid workspace registry path");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].id == e.id || entries[j].path == e.path) {
        return invalid_value("duplicate workspace registry association");
      }
    }
    if (auto r = check_database_file(data_folder, e.path); !r) return r;
  }
  return {};
}

}  // namespace korvell::storage
