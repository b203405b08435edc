// The two calls of a CSV import. The scan reads the header and samples,
// proposes where each column goes and registers a pending import under a job
// id; after the window has checked every row and the user confirmed the
// mapping, the job converts the file and hands fields, rows, commit and
// audit event to storage in one transaction. The file is proved unchanged
// (size, modification time, SHA-256) when the job takes the pending import
// and again while the job reads it; nothing is written before both hold.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop_runtime/import/csv_reading.hpp"
#include "desktop_runtime/import/import_rows.hpp"
#include "desktop_runtime/table/command_frame.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::desktop_runtime {

struct ImportScope {
  std::string kind;
  std::string id;
  std::uint64_t epoch = 0;
  bool operator==(const ImportScope&) const = default;
};
inline ImportScope local_import_scope() { return ImportScope{"local", "local", 0}; }

struct PendingImport {
  ImportScope scope;
  ImportSource source;
  std::string table_id;
  std::string encoding;
  std::vector<std::string> headers;
  char delimiter = ',';
  bool skip_first_line = false;
  std::vector<CsvRecord> preview;
  std::chrono::steady_clock::time_point expires;
  std::uint8_t state = 0;  // 0 scanned, 1 checked, 2 check failed
  std::optional<std::string> check_error;
  std::uint64_t row_count = 0;
  bool taken = false;
};

inline constexpr std::size_t kMaxPendingImports = 8;
inline constexpr std::chrono::seconds kPendingImportLifetime{600};

struct PendingImportRegistry {
  std::mutex mutex;
  bool poisoned = false;
  std::map<std::string, PendingImport> entries;
};

// The import scope a workspace runtime is bound to: unbound, local, or a
// cloud session (held by the cloud command layer).
struct ImportScopeSlot {
  enum class Binding { Unbound, Local, Cloud };
  std::mutex mutex;
  bool poisoned = false;
  Binding binding = Binding::Unbound;
};

CommandResult<void> claim_import_scope(ImportScopeSlot& slot);

struct ImportColumn {
  std::string header;
  ImportColumnMapping target;
  std::optional<std::string> hint;
};

struct ImportScan {
  std::string file_name;
  std::string table_id;
  std::vector<ImportColumn> columns;
  std::vector<std::string> errors;
  std::optional<std::string> job_id;
  std::vector<std::string> headers;
  char delimiter = ',';
  bool skip_first_line = false;
  std::string encoding;
  std::vector<CsvRecord> preview;
};

// The workspace runtime's import state.
struct ImportRuntime {
  PendingImportRegistry registry;
  ImportScopeSlot scope_slot;
};

ImportScan import_scan_failure(std::string file_name, std::string table_id, std::string sentence);

// Proposes a target for every column: a field with the same key or label,
// else a new text field named after the header. Writes the audit event of
// the preview.
model::ModelResult<std::vector<ImportColumn>> map_import_columns(storage::WorkspaceStore& store,
                                                                 const std::string& table_id, const CsvSample& sample);

CommandResult<ImportScan> scan_import_file(const std::optional<std::string>& actor, const std::string& table_id,
                                           const std::filesystem::path& path, ImportRuntime& runtime,
                                           const WorkspaceHandle& handle);

// The window's full check marks a pending import as passed (state 1) or
// failed (state 2 with its sentence).
CommandResult<void> mark_import_checked(PendingImportRegistry& registry, const std::string& job_id,
                                        std::optional<std::string> check_error, std::uint64_t row_count);

enum class ImportRunMode : std::uint8_t { FollowTable = 0, Run = 1, Hold = 2 };
std::string_view import_run_mode_name(ImportRunMode mode);

// Releases the pending import when dropped before the job committed.
class ImportLease {
 public:
  ImportLease(PendingImportRegistry& registry, std::string job_id, const PendingImport& entry);
  ~ImportLease();
  ImportLease(const ImportLease&) = delete;
  ImportLease& operator=(const ImportLease&) = delete;

  std::vector<std::string> headers;
  bool skip_first_line = false;
  char delimiter = ',';
  std::string encoding;
  std::string job_id;
  ImportSource source;
  std::atomic<bool> committed{false};

 private:
  PendingImportRegistry& registry_;
};

CommandResult<std::unique_ptr<ImportLease>> take_pending_import(PendingImportRegistry& registry,
                                                                const ImportScope& scope, const std::string& job_id,
                                                                const std::string& table_id, std::size_t column_count);
CommandResult<void> remove_pending_import(PendingImportRegistry& registry, const std::string& job_id);

std::optional<std::string> misfit_note(std::uint64_t count);
std::string emptied_counts_json(const std::map<std::string, std::uint64_t>& counts);

model::ModelResult<storage::CommitRecord> run_import_job(storage::WorkspaceStore& store, ImportLease& lease,
                                                         const std::string& job_id, const std::string& table_id,
                                                         const std::vector<ImportColumnMapping>& mappings,
                                                         ImportRunMode run_mode);

struct ApplyImportRequest {
  std::optional<std::string> actor;
  std::string job_id;
  std::string table_id;
  std::vector<ImportColumnMapping> mappings;
  ImportRunMode run_mode = ImportRunMode::FollowTable;
};

CommandResult<storage::CommitRecord> apply_import_command(const ApplyImportRequest& request, ImportRuntime& runtime,
                                                          storage::WorkspaceStoreLock& store);

}  // namespace korvell::desktop_runtime
