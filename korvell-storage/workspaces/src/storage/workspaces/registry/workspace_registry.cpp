#include "storage/workspaces/registry/workspace_registry.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/new_id.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/workspaces/registry/validation.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

std::filesystem::path registry_path(const std::filesystem::path& data_folder) {
  return data_folder / kRegistryFileName;
}

// The pretty layout of the registry: two spaces per level, ": " after a
// name, "," at line ends, "[]" for an empty array, no final line break.
void write_pretty(std::string& out, const json::Value& value, int level) {
  const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
  const std::string inner(static_cast<std::size_t>(level + 1) * 2, ' ');
  if (const auto* object = value.if_object()) {
    if (object->empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    std::size_t i = 0;
    for (const auto& [name, member] : *object) {
      out += inner;
      json::write_string(out, name);
      out += ": ";
      write_pretty(out, member, level + 1);
      if (++i < object->size()) out += ',';
      out += '\n';
    }
    out += indent + "}";
  } else if (const auto* array = value.if_array()) {
    if (array->empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < array->size(); ++i) {
      out += inner;
      write_pretty(out, (*array)[i], level + 1);
      if (i + 1 < array->size()) out += ',';
      out += '\n';
    }
    out += indent + "]";
  } else {
    json::write_to(out, value);
  }
}

std::optional<WorkspaceEntry> decode_entry(const json::Value& value) {
  const auto* o = value.if_object();
  if (o == nullptr) return std::nullopt;
  WorkspaceEntry e;
  const auto* id = o->find("id");
  const auto* kind = o->find("kind");
  const auto* name = o->find("name");
  const auto* path = o->find("path");
  const auto* active = o->find("is_active");
  if (id == nullptr || !id->is_string() || kind == nullptr || !kind->is_string() || name == nullptr ||
      !name->is_string() || path == nullptr || !path->is_string() || active == nullptr || !active->is_bool()) {
    return std::nullopt;
  }
  e.id = id->as_string();
  if (kind->as_string() == "local") {
    e.kind = WorkspaceKind::Local;
  } else if (kind->as_string() == "cloud") {
    e.kind = WorkspaceKind::Cloud;
  } else {
    return std::nullopt;
  }
  e.name = name->as_string();
  e.path = path->as_string();
  e.is_active = active->as_bool();
  if (const auto* owner = o->find("owner_subject"); owner != nullptr && !owner->is_null()) {
    if (!owner->is_string()) return std::nullopt;
    e.owner_subject = owner->as_string();
  }
  if (const auto* cloud = o->find("cloud"); cloud != nullptr && !cloud->is_null()) {
    auto binding = cloud_binding_from_json(*cloud);
    if (!binding) return std::nullopt;
    e.cloud = std::move(*binding);
  }
  if (const auto* opened = o->find("last_opened_at_utc_ms"); opened != nullptr && !opened->is_null()) {
    if (!opened->is_number()) return std::nullopt;
    auto ms = opened->as_number().as_i64();
    if (!ms) return std::nullopt;
    e.last_opened_at_utc_ms = *ms;
  }
  return e;
}

json::Value encode_entry(const WorkspaceEntry& e) {
  json::Object o;
  o.set("id", e.id);
  o.set("kind", e.kind == WorkspaceKind::Local ? "local" : "cloud");
  o.set("name", e.name);
  o.set("path", e.path.generic_string());
  o.set("is_active", e.is_active);
  if (e.owner_subject) o.set("owner_subject", *e.owner_subject);
  if (e.cloud) o.set("cloud", cloud_binding_to_json(*e.cloud));
  if (e.last_opened_at_utc_ms) o.set("last_opened_at_utc_ms", *e.last_opened_at_utc_ms);
  return o;
}

// Components as the registry counts them: repeated and trailing slashes and
// "." components other than a leading one do not count.
std::vector<std::string> path_components(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  bool first = true;
  while (i <= text.size()) {
    std::size_t slash = text.find('/', i);
    if (slash == std::string::npos) slash = text.size();
    std::string part = text.substr(i, slash - i);
    if (!part.empty() && (part != "." || (first && i == 0))) parts.push_back(part);
    first = false;
    i = slash + 1;
  }
  return parts;
}

bool any_native(const std::vector<WorkspaceEntry>& entries) {
  for (const auto& e : entries) {
    if (e.has_native_scope()) return true;
  }
  return false;
}

Result<void> create_data_folder(const std::filesystem::path& data_folder) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder, ec);
  if (ec) return storage_failed();
  return {};
}

}  // namespace

RegistryLock::~RegistryLock() {
  if (lock_fd) (void)::flock(lock_fd.get(), LOCK_UN);
}

Sha256 registry_digest(std::string_view bytes) { return platform::crypto::sha256(platform::as_bytes(bytes)); }

Result<std::string> new_workspace_id() { return model::new_prefixed_id("ws"); }

std::string workspace_key_slot(const WorkspaceEntry& entry) { return workspace_key_slot(entry.path, entry.id); }

const WorkspaceEntry* find_workspace_entry(const std::vector<WorkspaceEntry>& entries, std::string_view id) {
  for (const auto& e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::optional<RegistryFile> decode_registry_file(std::string_view bytes) {
  auto value = json::parse(bytes, json::ReadOptions{.duplicates = json::DuplicateMembers::Refuse});
  if (!value || !value->is_object()) return std::nullopt;
  const auto* version = value->get("version");
  const auto* workspaces = value->get("workspaces");
  if (version == nullptr || !version->is_number() || workspaces == nullptr || !workspaces->is_array()) {
    return std::nullopt;
  }
  auto v = version->as_number().as_u64();
  if (!v || *v > UINT32_MAX) return std::nullopt;
  RegistryFile file;
  file.version = static_cast<std::uint32_t>(*v);
  for (const auto& item : workspaces->as_array()) {
    auto entry = decode_entry(item);
    if (!entry) return std::nullopt;
    file.workspaces.push_back(std::move(*entry));
  }
  return file;
}

std::string encode_registry_file(const RegistryFile& file) {
  json::Array entries;
  for (const auto& e : file.workspaces) entries.push_back(encode_entry(e));
  json::Object root;
  root.set("version", file.version);
  root.set("workspaces", std::move(entries));
  std::string out;
  write_pretty(out, root, 0);
  return out;
}

Result<std::optional<std::string>> read_registry_bytes(const std::filesystem::path& data_folder) {
  auto path = registry_path(data_folder);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>();
    return storage_failed();
  }
  if (auto r = verify_open_file_identity(fd.get(), path); !r) return std::unexpected(r.error());
  std::string bytes;
  char buffer[8192];
  while (bytes.size() <= kMaxRegistryBytes) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return storage_failed();
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (bytes.size() > kMaxRegistryBytes) return invalid_value("workspace registry exceeds limit");
  return std::optional<std::string>(std::move(bytes));
}

Result<bool> resolve_registry_paths(const std::filesystem::path& data_folder, std::vector<WorkspaceEntry>& entries) {
  bool any_absolute = false;
  for (auto& e : entries) {
    const std::string text = e.path.native();
    const bool absolute = text.starts_with("/");
    auto parts = path_components(text);
    bool ok = parts.size() >= 2 && parts[parts.size() - 2] == kProjectsFolderName && parts.back() != "." &&
              parts.back() != ".." && (absolute || parts.size() == 2);
    if (!ok) return invalid_value("invalid workspace registry path");
    e.path = data_folder / kProjectsFolderName / parts.back();
    any_absolute = any_absolute || absolute;
  }
  return any_absolute;
}

void normalise_active_workspace(std::vector<WorkspaceEntry>& entries) {
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < entries.size() && !chosen; ++i) {
    if (entries[i].is_active && !entries[i].has_native_scope()) chosen = i;
  }
  for (std::size_t i = 0; i < entries.size() && !chosen; ++i) {
    if (!entries[i].has_native_scope()) chosen = i;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].is_active = chosen && *chosen == i;
}

Result<WorkspaceEntry> default_workspace_entry(const std::filesystem::path& data_folder) {
  auto id = new_workspace_id();
  if (!id) return std::unexpected(id.error());
  WorkspaceEntry e;
  e.id = *id;
  e.name = "My Workspace";
  e.kind = WorkspaceKind::Local;
  e.is_active = true;
  auto first_local = data_folder / kProjectsFolderName / kFirstLocalDatabaseName;
  struct stat st {};
  e.path = ::stat(first_local.c_str(), &st) == 0 ? first_local : data_folder / kProjectsFolderName / (*id + ".sqlite3");
  return e;
}

Result<WorkspaceEntry> registry_entry_for_writing(const WorkspaceEntry& entry) {
  if (!entry.path.has_filename()) return storage_failed();
  std::string name = entry.path.filename().native();
  if (name == "." || name == ".." || !platform::unicode::is_valid_utf8(name)) return storage_failed();
  WorkspaceEntry out = entry;
  out.path = std::filesystem::path(std::string(kProjectsFolderName) + "/" + name);
  return out;
}

Result<RegistryLock> lock_workspace_registry(const std::filesystem::path& data_folder) {
  RegistryLock lock;
  lock.data_folder = data_folder;
  lock.folder_fd = UniqueFd(::open(data_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock.folder_fd) return storage_failed();
  auto lock_path = data_folder / kRegistryLockName;
  lock.lock_fd = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock.lock_fd) return storage_failed();
  if (auto r = wait_for_exclusive_lock(lock.lock_fd.get()); !r) return std::unexpected(r.error());
  if (auto r = verify_registry_lock(lock); !r) return std::unexpected(r.error());
  return lock;
}

void unlock_workspace_registry(RegistryLock lock) { (void)lock; }

Result<void> verify_registry_lock(const RegistryLock& lock) {
  struct stat folder_path {};
  struct stat folder_fd {};
  if (::stat(lock.data_folder.c_str(), &folder_path) != 0 || !S_ISDIR(folder_path.st_mode) ||
      ::fstat(lock.folder_fd.get(), &folder_fd) != 0 || folder_path.st_dev != folder_fd.st_dev ||
      folder_path.st_ino != folder_fd.st_ino) {
    return storage_failed();
  }
  struct stat lock_fd {};
  if (::fstat(lock.lock_fd.get(), &lock_fd) != 0 || !S_ISREG(lock_fd.st_mode) || lock_fd.st_nlink != 1 ||
      (lock_fd.st_mode & 0077) != 0 || lock_fd.st_uid != ::geteuid()) {
    return storage_failed();
  }
  struct stat lock_path {};
  auto path = lock.data_folder / kRegistryLockName;
  if (::lstat(path.c_str(), &lock_path) != 0 || !S_ISREG(lock_path.st_mode) || lock_path.st_dev != lock_fd.st_dev ||
      lock_path.st_ino != lock_fd.st_ino) {
    return storage_failed();
  }
  return {};
}

Result<void> write_workspace_registry_locked(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                             const RegistryLock& lock) {
  auto current = read_registry_bytes(data_folder);
  if (!current) return std::unexpected(current.error());
  if (current->has_value()) {
    if (!registry.source_digest || *registry.source_digest != registry_digest(**current)) return storage_failed();
  } else if (registry.source_digest) {
    return storage_failed();
  }
  RegistryFile file;
  file.version = any_native(registry.workspaces) ? 3 : 2;
  for (const auto& e : registry.workspaces) {
    auto written = registry_entry_for_writing(e);
    if (!written) return std::unexpected(written.error());
    file.workspaces.push_back(std::move(*written));
  }
  std::string text = encode_registry_file(file);
  if (text.size() > kMaxRegistryBytes) return invalid_value("workspace registry exceeds limit");
  if (current->has_value() && registry.backup_pending) {
    if (auto r = write_file_durably(data_folder / kRegistryBackupName, **current); !r) return r;
  }
  auto staging = data_folder / kRegistryStagingName;
  if (auto r = write_file_durably(staging, text); !r) return r;
  if (auto r = verify_registry_lock(lock); !r) return r;
  if (auto r = replace_file_durably(staging, registry_path(data_folder)); !r) return r;
  registry.source_digest = registry_digest(text);
  registry.backup_pending = false;
  return {};
}

Result<void> save_workspace_registry(WorkspaceRegistry& registry, const std::filesystem::path& data_folder) {
  if (auto r = create_data_folder(data_folder); !r) return r;
  auto lock = lock_workspace_registry(data_folder);
  if (!lock) return std::unexpected(lock.error());
  WorkspaceRegistry candidate = registry;
  auto written = write_workspace_registry_locked(candidate, data_folder, *lock);
  unlock_workspace_registry(std::move(*lock));
  if (!written) return written;
  registry = std::move(candidate);
  return {};
}

Result<WorkspaceRegistry> read_workspace_registry(const std::filesystem::path& data_folder) {
  struct stat st {};
  if (::stat(registry_path(data_folder).c_str(), &st) != 0) {
    auto first = default_workspace_entry(data_folder);
    if (!first) return std::unexpected(first.error());
    WorkspaceRegistry registry;
    registry.workspaces.push_back(std::move(*first));
    if (auto r = save_workspace_registry(registry, data_folder); !r) return std::unexpected(r.error());
    return registry;
  }
  auto bytes = read_registry_bytes(data_folder);
  if (!bytes) return std::unexpected(bytes.error());
  if (!bytes->has_value()) return storage_failed();
  auto file = decode_registry_file(**bytes);
  if (!file) return invalid_value("workspace registry is unreadable");
  if (file->version < 1 || file->version > 3) {
    return invalid_value("workspace registry was written by a newer version of Korvell");
  }
  if (file->version < 3 && any_native(file->workspaces)) {
    return invalid_value("native cloud scope requires registry version 3");
  }
  auto absolute = resolve_registry_paths(data_folder, file->workspaces);
  if (!absolute) return std::unexpected(absolute.error());
  if (auto r = validate_workspace_registry(data_folder, file->workspaces); !r) return std::unexpected(r.error());
  if (file->workspaces.empty()) return invalid_value("workspace registry is empty");
  bool active_native = false;
  for (const auto& e : file->workspaces) active_native = active_native || (e.is_active && e.has_native_scope());
  normalise_active_workspace(file->workspaces);
  WorkspaceRegistry registry{std::move(file->workspaces), registry_digest(**bytes), *absolute};
  if (active_native) {
    if (auto r = save_workspace_registry(registry, data_folder); !r) return std::unexpected(r.error());
  }
  return registry;
}

Result<WorkspaceEntry> register_workspace(WorkspaceRegistry& registry, const std::filesystem::path& data_folder,
                                          std::string_view name, const std::optional<std::string>& owner_subject,
                                          const std::optional<CloudBinding>& cloud) {
  std::string trimmed(platform::unicode::trim(name));
  if (trimmed.empty()) return fail(ModelError::EmptyValue{"workspace name"});
  if (platform::unicode::char_count(trimmed) > kMaxWorkspaceNameChars) {
    return invalid_value("workspace name is too long");
  }
  if (registry.workspaces.size() >= kMaxWorkspaces) return invalid_value("workspace limit reached");
  for (const auto& e : registry.workspaces) {
    if (e.owner_subject == owner_subject && platform::unicode::ascii_iequal(e.name, trimmed)) {
      return invalid_value("workspace name already in use");
    }
  }
  auto id = new_workspace_id();
  if (!id) return std::unexpected(id.error());
  WorkspaceEntry entry;
  entry.id = *id;
  entry.kind = cloud ? WorkspaceKind::Cloud : WorkspaceKind::Local;
  entry.name = trimmed;
  entry.path = data_folder / kProjectsFolderName / (*id + ".sqlite3");
  entry.is_active = false;
  entry.owner_subject = owner_subject;
  entry.cloud = cloud;
  WorkspaceRegistry updated = registry;
  updated.workspaces.push_back(entry);
  if (auto r = save_workspace_registry(updated, data_folder); !r) return std::unexpected(r.error());
  registry = std::move(updated);
  return entry;
}

}  // namespace korvell::storage
