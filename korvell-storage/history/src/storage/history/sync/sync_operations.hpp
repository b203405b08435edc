// Sync operations of local changes: the journalled operations a cloud-bound
// workspace queues in its outbox in the same transaction as the change and
// its commit, their builders, their reader, and the queueing steps every
// writer shares.
//
// Outbox row payload_json, one object per operation, members in this order:
//   {"id":..,"idempotency_key":..,"workspace_id":..,"table_id":<text|null>,"actor_id":..,
//    "parent_commit_id":<previous operation id|null>,["commit_id":..,]
//    "created_at_utc_ms":n,"payload":{"kind":"<kind>", ...members of the kind}}
// "commit_id" is left out when the operation belongs to no commit.
// Payload kinds:
//   upsert_table        {"table_id","name"[,"dedupe":{"enabled","tiers","keep_newest"}]}
//   delete_table        {"table_id"}
//   upsert_field        {"table_id","field_id","key","label","field_type":<field type JSON>,"position"}
//   convert_field       the members of upsert_field, then "converter_version"
//   delete_field        {"table_id","field_id"}
//   upsert_cells        {"table_id","record_id","cells":{field id: tagged cell value}}
//   delete_records      {"table_id","record_ids":[..]}
//   seed_upsert_records {"table_id","records":[{"record_id","position","cells"}]}
//   import_summary      {"table_id","job_id","rows_added","rows_deleted","fields_added"}
//   upsert_view         {"view_id","name","filter_json","sort_json","column_layout_json"}
//   delete_view         {"view_id"}
//   upsert_interface    {"interface":<stored interface document>}
//   delete_interface    {"interface_id"}
// Operation ids: the commit id, "_op" and the 0-based index in the batch; the
// first operation's parent is the newest outbox operation (else the cloud
// head operation), each further one's the operation before it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "contract/interface/interface_document.hpp"
#include "model/cell_value.hpp"
#include "model/enrichment_run.hpp"
#include "model/field_def.hpp"
#include "model/field_type.hpp"
#include "model/table_dedupe.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

class WorkspaceStore;
class Connection;

// Cells of one upsert_cells operation stay under this many bytes of JSON.
inline constexpr std::size_t kSyncPayloadLimitBytes = 256 * 1024;
inline constexpr std::size_t kDeleteRecordsChunk = 100;

struct SyncOperationPayload {
  struct UpsertTable {
    std::string table_id;
    std::string name;
    std::optional<model::TableDedupe> dedupe;
  };
  struct DeleteTable {
    std::string table_id;
  };
  struct UpsertField {
    std::string table_id;
    model::FieldDef field;
    std::int64_t position = 0;
  };
  struct UpsertCells {
    std::string table_id;
    std::string record_id;
    std::map<std::string, model::CellValue> cells;
  };
  struct DeleteRecords {
    std::string table_id;
    std::vector<std::string> record_ids;
  };
  struct ConvertField {
    std::string table_id;
    model::FieldDef field;
    std::int64_t position = 0;
    std::uint32_t converter_version = 0;
  };
  struct DeleteField {
    std::string table_id;
    std::string field_id;
  };
  struct SeedRecord {
    std::string record_id;
    std::int64_t position = 0;
    std::map<std::string, model::CellValue> cells;
  };
  struct SeedUpsertRecords {
    std::string table_id;
    std::vector<SeedRecord> records;
  };
  struct ImportSummary {
    std::string table_id;
    std::string job_id;
    std::uint64_t rows_added = 0;
    std::uint64_t rows_deleted = 0;
    std::uint64_t fields_added = 0;
  };
  struct UpsertView {
    std::string view_id;
    std::string name;
    std::string filter_json;
    std::string sort_json;
    std::string column_layout_json;
  };
  struct DeleteView {
    std::string view_id;
  };
  struct UpsertInterface {
    contract::Interface interface;
  };
  struct DeleteInterface {
    std::string interface_id;
  };
  std::variant<UpsertTable, DeleteTable, UpsertField, UpsertCells, DeleteRecords, ConvertField, DeleteField,
               SeedUpsertRecords, ImportSummary, UpsertView, DeleteView, UpsertInterface, DeleteInterface>
      kind;
};

struct SyncOperation {
  std::string id;
  std::string idempotency_key;
  std::string workspace_id;
  std::optional<std::string> table_id;
  std::string actor_id;
  std::optional<std::string> parent_commit_id;
  std::optional<std::string> commit_id;
  std::int64_t created_at_utc_ms = 0;
  SyncOperationPayload payload;
};

// One result cell an enrichment column writes into a record.
struct ResultCell {
  std::string record_id;
  model::CellValue value;
};

enum class DataMode : std::uint8_t { LocalOnly, CloudPrimary, LocalCache };

struct SyncBinding {
  std::string workspace_id;
  DataMode mode = DataMode::LocalOnly;
};

// "kind" of a payload ("upsert_cells" ...).
std::string_view sync_payload_kind(const SyncOperationPayload& payload);
Result<std::string> sync_operation_json(const SyncOperation& operation);
// Reads one outbox payload_json back; StorageFailed when it is not an
// operation of the form above.
Result<SyncOperation> decode_sync_operation(std::string_view text);
// The operation's workspace against the native cloud scope when there is one
// (AuthorizationRevoked, then InvalidValue "workspace" unless 1 to 64 ASCII
// letters, digits, '-' or '_'), else an identifier of 1 to 128 ASCII
// letters, digits or '_'; then its idempotency key and payload (an interface
// that cannot be written or is too long is refused).
Result<void> check_sync_operation(WorkspaceStore& store, const SyncOperation& operation);

// The single sync state row; none when the workspace is not bound to the cloud.
Result<std::optional<SyncBinding>> workspace_data_mode(WorkspaceStore& store);
Result<std::optional<std::string>> latest_sync_operation_id(WorkspaceStore& store);
Result<void> enqueue_sync_operations(WorkspaceStore& store, const std::vector<SyncOperation>& operations,
                                     std::string_view local_commit_id, const SyncBinding& binding);

// Builders. Ids, parents and commit ids are set by the queueing step.
SyncOperation sync_operation_for_commit(std::string_view workspace_id, const CommitRecord& commit,
                                        std::string_view table_id, const model::FieldDef& field, std::int64_t position);
std::vector<SyncOperation> table_creation_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                     std::string_view table_id, std::string_view name,
                                                     const std::vector<model::FieldDef>& fields);
SyncOperation table_upsert_operation(std::string_view workspace_id, const CommitRecord& commit,
                                     std::string_view table_id, std::string_view name);
Result<std::vector<SyncOperation>> cell_sync_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                        std::string_view table_id, std::string_view record_id,
                                                        const std::map<std::string, model::CellValue>& cells);
std::vector<SyncOperation> chunk_record_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                   std::string_view table_id,
                                                   const std::vector<std::string>& record_ids);
// The seed_upsert_records operations of new rows of one table, in row order:
// row i gets the position first_position + i, as the rows were written, and
// the records are split so that no payload exceeds kSyncPayloadLimitBytes.
std::vector<SyncOperation> split_sync_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                 std::string_view table_id, std::span<const RecordRow> rows,
                                                 std::int64_t first_position);
// An import's operations after its record deletions: one upsert_field per new
// field (positions counting up), the split_sync_operations of the inserted
// rows, then one import_summary when the commit belongs to a job.
std::vector<SyncOperation> sync_operations_for_cells(std::string_view workspace_id, const CommitRecord& commit,
                                                     std::string_view table_id,
                                                     const std::vector<model::FieldDef>& new_fields,
                                                     std::int64_t first_field_position, std::span<const RecordRow> rows,
                                                     std::int64_t first_record_position);
// An enrichment column's result cells, one upsert_cells operation per record
// in the given order; a cell without value is written nowhere and skipped.
Result<std::vector<SyncOperation>> result_patch_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                           std::string_view table_id, std::string_view field_id,
                                                           std::span<const ResultCell> cells);

// The queueing steps: nothing unless the data mode is cloud_primary or
// local_cache; then the batch built for the sync workspace id is numbered,
// chained and enqueued (an empty batch passes the same checks).
using SyncBatchBuilder = std::function<Result<std::vector<SyncOperation>>(const std::string& sync_workspace_id)>;
Result<void> queue_sync_batch(WorkspaceStore& store, const CommitRecord& commit, const SyncBatchBuilder& build);
// A batch of payloads for one table (or none), each wrapped with the
// commit's actor and time.
Result<void> queue_sync_payloads(WorkspaceStore& store, const CommitRecord& commit, std::optional<std::string> table_id,
                                 std::vector<SyncOperationPayload> payloads);
// The workspace's binding when its changes are journalled (cloud_primary or
// local_cache); none without a sync state or in local_only.
Result<std::optional<SyncBinding>> journalled_binding(WorkspaceStore& store);

// The queueing operations of the table, row and field commands.
Result<void> queue_table_creation_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                           std::string_view name, const std::vector<model::FieldDef>& fields);
Result<void> queue_table_rename_sync_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                        std::string_view name);
Result<void> queue_table_delete_sync_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id);
Result<void> queue_row_insert_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                       std::string_view record_id, const std::map<std::string, model::CellValue>& cells,
                                       const std::vector<std::string>& replaced_record_ids);
Result<void> queue_commit_sync_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                  const model::FieldDef& field, std::int64_t position);

// ---- Payload members with JSON forms of their own ----
//
// The model values inside sync operation payloads. A payload is one compact
// JSON object whose first member is "kind"; four members carry a value with
// a JSON form of its own:
//
//   upsert_table            "dedupe"      TableDedupe {"enabled","tiers","keep_newest"}   only when set
//   upsert_interface        "interface"   the stored interface document
//   enrichment_run_created  "scope"       {"mode":{"kind":…},"force":…,"predicate_id":…|null}  only when set
//   upsert_field            "table_id","field_id","key","label","field_type","position"
//   convert_field           the same six, then "converter_version"
//   upsert_view             "view_id","name","filter_json","sort_json","column_layout_json"
//
// The field-change payloads are read from the held payload (the reader must
// find "kind" first), so a name written as a one-member object takes {} as
// well as null, and members whose names are not the payload's own, to the
// exact byte, are skipped.

// What type errors of the payload reader name as expected.
inline constexpr std::string_view kSyncOperationExpected = "struct SyncOperation";
// "struct variant SyncOperationPayload::" and the tag in UpperCamelCase.
std::string sync_payload_expected_name(std::string_view kind);

// Member writers: a comma unless `first`, the quoted name, a colon, the value.
// Called without a value they write null (the payload writer never does).
void append_dedupe_member(std::string& out, bool first, const std::optional<model::TableDedupe>& dedupe);
void append_scope_member(std::string& out, bool first, const std::optional<model::EnrichmentRunOptions>& options);
// Fails with the interface writer's error; `out` is then not a document.
std::expected<void, std::string> append_interface_member(std::string& out, bool first,
                                                         const contract::Interface& document);

// The members of the two field-change payloads, numbered in written order.
enum class FieldPayloadMember : std::uint8_t {
  TableId,
  FieldId,
  Key,
  Label,
  FieldType,
  Position,
  ConverterVersion,
  Ignored,
};
FieldPayloadMember upsert_field_member(std::string_view name);
FieldPayloadMember convert_field_member(std::string_view name);

// The members of an "upsert_view" payload; any other name is skipped.
enum class ViewPayloadMember : std::uint8_t { ViewId, Name, FilterJson, SortJson, ColumnLayoutJson, Ignored };
ViewPayloadMember upsert_view_member(std::string_view name);

struct FieldChangePayload {
  std::string table_id;
  std::string field_id;
  std::string key;
  std::string label;
  model::FieldType field_type;
  std::int64_t position = 0;
  std::optional<std::uint32_t> converter_version;  // convert_field only
};

// Reads the members of an "upsert_field" or "convert_field" payload held
// whole (kind is "upsert_field" or "convert_field"). Every member of the
// payload is required; a member given twice is refused.
std::expected<FieldChangePayload, platform::json::Error> read_field_change_payload(const platform::json::Value& payload,
                                                                                   std::string_view kind);

}  // namespace korvell::storage
