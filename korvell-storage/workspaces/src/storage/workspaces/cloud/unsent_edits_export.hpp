// Saving the edits a cloud copy could not send: every sync_outbox row not yet
// acknowledged, one compact JSON object per line in outbox order, written to
// the file the user chose after checking that nothing changed since the
// preview. The outbox itself is not changed.
//
// File format (JSON Lines, UTF-8, each line ending in one line feed):
//   {"outbox_id":..,"local_commit_id":<text|null>,"created_at_utc_ms":n,
//    "state":"pending"|"inflight"|"failed"|"quarantined","push_attempts":n,
//    "operation":{"id","idempotency_key","workspace_id","table_id","actor_id",
//                 "parent_commit_id"[,"commit_id"],"created_at_utc_ms","payload"}}
// Audit summary of the preview and the save: {"kind":"unsent_edits","op_count":n,"byte_count":n}.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "model/user_error.hpp"
#include "storage/database/files/export_file.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::string_view kUnsentEditsFileName = "Unsent edits.jsonl";

struct UnsentOutboxTotals {
  std::uint64_t count = 0;
  std::uint64_t payload_bytes = 0;
  std::int64_t last_row = 0;
  bool operator==(const UnsentOutboxTotals&) const = default;
};

struct UnsentEditsPreview {
  std::string file_name;
  std::string workspace_id;
  std::uint64_t op_count = 0;
  std::uint64_t byte_count = 0;
  std::int64_t last_row = 0;
};

template <typename T>
using UnsentEditsResult = std::expected<T, model::UserError>;

// Records the export's audit event (completed false for the preview); the
// caller owns the audit log of exports.
using ExportAuditRecorder = std::function<Result<void>(std::string_view summary_json, bool completed)>;

// More than 100,000 rows: InvalidValue "export rows"; more than 50 MiB of
// payload: InvalidValue "export size" (the preview shows both as
// KORVELL_EXPORT_TOO_LARGE).
Result<UnsentOutboxTotals> unsent_outbox_totals(WorkspaceStore& store);
UnsentEditsResult<UnsentEditsPreview> preview_unsent_edits(WorkspaceStore& store, const ExportAuditRecorder& audit);
// The bytes written; nothing is left at the destination on failure. A
// preview of another workspace is KORVELL_AUTH_UNAUTHORIZED, an outbox
// changed since the preview KORVELL_EXPORT_STALE_PREVIEW, a file that cannot
// be written KORVELL_EXPORT_FILE, and other failures their export error.
UnsentEditsResult<std::uint64_t> save_unsent_edits(WorkspaceStore& store, const UnsentEditsPreview& preview,
                                                   const std::filesystem::path& destination,
                                                   const ExportAuditRecorder& audit);

}  // namespace korvell::storage
