#include "desktop_runtime/import/import_job.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

#include "model/attribution/clock.hpp"
#include "model/field_semantics/mod.hpp"
#include "model/import/aliases.hpp"
#include "model/labels.hpp"
#include "model/new_id.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/trim.hpp"
#include "storage/tables/rows/row_import.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/database/regional_settings.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::desktop_runtime {

namespace {

using model::ModelError;
namespace code = model::user_error_code;
namespace text = model::user_error_text;

UserError invalid_input() { return model::user_error(code::kInvalidInput, text::kActionFailed); }

bool is_identifier(std::string_view s) {
  if (s.empty() || s.size() > 128) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::optional<std::string> random_hex(std::size_t bytes) {
  auto random = platform::crypto::random_bytes(bytes);
  if (!random) return std::nullopt;
  std::string out;
  out.reserve(bytes * 2);
  for (auto b : *random) out += fmt::format("{:02x}", static_cast<unsigned>(b));
  return out;
}

// The canonical key an alias kind proposes, by kind order.
constexpr std::array<std::string_view, 20> kCanonicalKeys = {
    "first_name", "last_name", "", "email", "phone", "company", "domain",  "website", "linkedin_url", "", "job_title",
    "",           "",          "", "",      "city",  "state",   "country", "",        "zip"};

struct AliasMatch {
  std::string_view canonical_key;  // empty: the kind has none
};

std::optional<AliasMatch> match_alias(std::string_view header) {
  const std::string key = model::normalize_match_key(header);
  for (std::size_t kind = 0; kind < kCanonicalKeys.size(); ++kind) {
    for (auto alias : model::field_semantic_aliases(static_cast<model::FieldSemantic>(kind))) {
      if (alias == key) return AliasMatch{kCanonicalKeys[kind]};
    }
  }
  return std::nullopt;
}

std::string type_name_free_key(const std::string& header, std::uint64_t number) {
  return model::field_key_from_label(header, number);
}

bool select_like(const std::vector<std::string>& values) {
  std::vector<std::string> trimmed;
  for (const auto& v : values) {
    auto t = platform::unicode::trim(v);
    if (!t.empty()) trimmed.emplace_back(t);
  }
  std::set<std::string> distinct;
  for (const auto& t : trimmed) distinct.insert(platform::unicode::to_lower(t));
  const std::size_t n = trimmed.size();
  const std::size_t d = distinct.size();
  const bool short_values = std::all_of(trimmed.begin(), trimmed.end(), [](const std::string& t) {
    std::size_t chars = 0;
    for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
    return chars <= 40;
  });
  return n >= 20 && d <= 25 && n >= 2 * d && short_values;
}

platform::json::Object emptied_counts_object(const std::map<std::string, std::uint64_t>& counts) {
  platform::json::Object object;
  for (const auto& [field, count] : counts) object.set(field, count);
  return object;
}

// The delimiter byte as one character U+0000..U+00FF.
std::string delimiter_text(char delimiter) {
  const auto byte = static_cast<unsigned char>(delimiter);
  if (byte < 0x80) return std::string(1, delimiter);
  return std::string{static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

}  // namespace

CommandResult<void> claim_import_scope(ImportScopeSlot& slot) {
  std::lock_guard lock(slot.mutex);
  if (slot.poisoned) return std::unexpected(internal_action_error());
  if (slot.binding == ImportScopeSlot::Binding::Cloud) {
    return std::unexpected(model::user_error(code::kAuthUnauthorized, text::kActionFailed));
  }
  slot.binding = ImportScopeSlot::Binding::Local;
  return {};
}

ImportScan import_scan_failure(std::string file_name, std::string table_id, std::string sentence) {
  ImportScan scan;
  scan.file_name = std::move(file_name);
  scan.table_id = std::move(table_id);
  scan.errors.push_back(std::move(sentence));
  return scan;
}

model::ModelResult<std::vector<ImportColumn>> map_import_columns(storage::WorkspaceStore& store,
                                                                 const std::string& table_id, const CsvSample& sample) {
  auto table = storage::load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return std::unexpected(ModelError::invalid_value("table"));
  auto regional = storage::load_regional_settings(store);
  if (!regional) return std::unexpected(regional.error());
  const auto& fields = (*table)->fields;
  std::vector<const storage::FieldDef*> candidates;
  for (const auto& f : fields) {
    if (!f.type.is_computed()) candidates.push_back(&f);
  }
  auto column_values = [&](std::size_t column) {
    std::vector<std::string> values;
    for (const auto& row : sample.rows) {
      if (row.size() > column) values.push_back(row[column]);
    }
    return values;
  };
  auto guess = [&](const std::string& key, const std::string& header, std::size_t column, bool select_rule) {
    auto values = column_values(column);
    model::FieldType type =
        model::infer_import_column_type(key, header, values, regional->date_order, regional->number_format);
    if (type.is<model::FieldType::Text>() && select_rule && select_like(values)) {
      type = model::FieldType::SingleSelect{};
    }
    return type;
  };

  std::vector<ImportColumn> columns;
  for (std::size_t i = 0; i < sample.headers.size(); ++i) {
    const std::string& header = sample.headers[i];
    const std::string h = model::normalize_header_key(header);
    ImportColumn column{header, {ImportColumnMapping::Skip{}}, std::nullopt};
    auto same = std::find_if(candidates.begin(), candidates.end(), [&](const storage::FieldDef* f) {
      return model::normalize_header_key(f->key) == h || model::normalize_header_key(f->label) == h;
    });
    if (same != candidates.end()) {
      column.target.target = ImportColumnMapping::ExistingField{(*same)->id};
    } else if (h == "contact_name" || h == "full_name" || h == "name") {
      column.hint = "Full name column. Pick the field it belongs in, or keep it skipped.";
    } else if (auto alias = match_alias(header); alias && !alias->canonical_key.empty()) {
      column.hint = fmt::format("Matched alias: {}", alias->canonical_key);
      auto keyed = std::find_if(candidates.begin(), candidates.end(),
                                [&](const storage::FieldDef* f) { return f->key == alias->canonical_key; });
      if (keyed != candidates.end()) {
        column.target.target = ImportColumnMapping::ExistingField{(*keyed)->id};
      } else {
        std::string key(alias->canonical_key);
        column.target.target =
            ImportColumnMapping::NewField{key, model::clean_header_label(header), guess(key, header, i, true)};
      }
    } else {
      std::string key = type_name_free_key(header, 1);
      column.target.target =
          ImportColumnMapping::NewField{key, model::clean_header_label(header), guess(key, header, i, true)};
    }
    columns.push_back(std::move(column));
  }
  // A field already taken by an earlier column: the later one becomes new.
  std::set<std::string> targeted;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    auto* existing = std::get_if<ImportColumnMapping::ExistingField>(&columns[i].target.target);
    if (existing == nullptr) continue;
    if (targeted.insert(existing->field_id).second) continue;
    std::string key = type_name_free_key(columns[i].header, i + 1);
    model::FieldType type = guess(key, columns[i].header, i, false);
    columns[i].target.target = ImportColumnMapping::NewField{key, model::clean_header_label(columns[i].header), type};
  }
  // New keys and labels unique against the table and each other.
  std::set<std::string> keys;
  std::vector<std::string> labels;
  for (const auto& f : fields) {
    keys.insert(f.key);
    labels.push_back(f.label);
  }
  for (auto& column : columns) {
    auto* added = std::get_if<ImportColumnMapping::NewField>(&column.target.target);
    if (added == nullptr) continue;
    if (keys.contains(added->key)) {
      for (std::uint64_t n = 2;; ++n) {
        std::string candidate = fmt::format("{}_{}", added->key, n);
        if (!keys.contains(candidate)) {
          added->key = std::move(candidate);
          break;
        }
      }
    }
    keys.insert(added->key);
  }
  for (auto& column : columns) {
    auto* added = std::get_if<ImportColumnMapping::NewField>(&column.target.target);
    if (added == nullptr) continue;
    added->label = model::unique_label(added->label, labels);
    labels.push_back(added->label);
  }

  auto now = model::now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto attribution = model::current_attribution();
  storage::AuditEvent event;
  event.actor_id = attribution.actor;
  event.workspace_id = store.workspace_id();
  event.capability = storage::AuditCapability::Import;
  event.action = storage::AuditAction::ImportPreviewed;
  event.object_ids = {table_id};
  event.request_id = fmt::format("import_preview_{}", *now);
  event.created_at_utc_ms = *now;
  platform::json::Object metadata;
  metadata.set("detected_encoding", sample.encoding);
  metadata.set("delimiter", delimiter_text(sample.delimiter));
  event.redacted_metadata = platform::json::write(platform::json::Value(std::move(metadata)));
  if (auto ok = storage::append_audit_event(store.connection(), event); !ok) return std::unexpected(ok.error());
  return columns;
}

CommandResult<ImportScan> scan_import_file(const std::optional<std::string>& actor, const std::string& table_id,
                                           const std::filesystem::path& path, ImportRuntime& runtime,
                                           const WorkspaceHandle& handle) {
  return with_attribution(actor, [&]() -> CommandResult<ImportScan> {
    if (auto ok = claim_import_scope(runtime.scope_slot); !ok) return std::unexpected(ok.error());
    if (!is_identifier(table_id)) return std::unexpected(invalid_input());
    auto source = open_import_source(path);
    if (!source) return std::unexpected(invalid_input());
    auto sample = read_csv_sample(*source);
    if (!sample) return import_scan_failure(source->name, table_id, csv_read_error_text(sample.error()));

    std::optional<model::ModelResult<std::vector<ImportColumn>>> mapped;
    try {
      auto ran = handle.store->with(
          [&](storage::WorkspaceStore& store) { return map_import_columns(store, table_id, *sample); });
      if (!ran) return std::unexpected(internal_action_error());
      mapped = std::move(*ran);
    } catch (...) {
      return std::unexpected(internal_action_error());
    }
    if (!*mapped) return std::unexpected(model::model_error_to_user_error(mapped->error()));

    auto job = random_hex(32);
    if (!job) return std::unexpected(model::user_error(code::kStorageError, text::kActionFailed));
    const std::string job_id = "import_job_" + *job;
    PendingImport entry;
    entry.scope = local_import_scope();
    entry.source = *source;
    entry.table_id = table_id;
    entry.encoding = sample->encoding;
    entry.headers = sample->headers;
    entry.delimiter = sample->delimiter;
    entry.skip_first_line = sample->skip_first_line;
    entry.preview.assign(sample->rows.begin(), sample->rows.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                          10, sample->rows.size())));
    const auto now = std::chrono::steady_clock::now();
    entry.expires = now + kPendingImportLifetime;
    {
      std::lock_guard lock(runtime.registry.mutex);
      if (runtime.registry.poisoned) return std::unexpected(internal_action_error());
      auto& entries = runtime.registry.entries;
      std::erase_if(entries, [&](const auto& item) { return item.second.expires <= now; });
      if (entries.size() > kMaxPendingImports - 1) {
        auto earliest = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
          return a.second.expires < b.second.expires;
        });
        entries.erase(earliest);
      }
      entries.insert_or_assign(job_id, entry);
    }
    ImportScan scan;
    scan.file_name = source->name;
    scan.table_id = table_id;
    scan.columns = std::move(**mapped);
    scan.job_id = job_id;
    scan.headers = sample->headers;
    scan.delimiter = sample->delimiter;
    scan.skip_first_line = sample->skip_first_line;
    scan.encoding = sample->encoding;
    scan.preview = std::move(entry.preview);
    return scan;
  });
}

CommandResult<void> mark_import_checked(PendingImportRegistry& registry, const std::string& job_id,
                                        std::optional<std::string> check_error, std::uint64_t row_count) {
  std::lock_guard lock(registry.mutex);
  if (registry.poisoned) return std::unexpected(internal_action_error());
  auto found = registry.entries.find(job_id);
  if (found == registry.entries.end() || found->second.expires <= std::chrono::steady_clock::now() ||
      found->second.scope != local_import_scope()) {
    return std::unexpected(invalid_input());
  }
  found->second.state = check_error ? 2 : 1;
  found->second.check_error = std::move(check_error);
  found->second.row_count = row_count;
  return {};
}

std::string_view import_run_mode_name(ImportRunMode mode) {
  switch (mode) {
    case ImportRunMode::Run:
      return "Run";
    case ImportRunMode::Hold:
      return "Hold";
    case ImportRunMode::FollowTable:
      break;
  }
  return "FollowTable";
}

ImportLease::ImportLease(PendingImportRegistry& registry, std::string id, const PendingImport& entry)
    : headers(entry.headers),
      skip_first_line(entry.skip_first_line),
      delimiter(entry.delimiter),
      encoding(entry.encoding),
      job_id(std::move(id)),
      source(entry.source),
      registry_(registry) {}

ImportLease::~ImportLease() {
  if (committed.load()) return;
  std::lock_guard lock(registry_.mutex);
  if (registry_.poisoned) return;
  auto found = registry_.entries.find(job_id);
  if (found != registry_.entries.end() && found->second.expires > std::chrono::steady_clock::now()) {
    found->second.taken = false;
  }
}

CommandResult<std::unique_ptr<ImportLease>> take_pending_import(PendingImportRegistry& registry,
                                                                const ImportScope& scope, const std::string& job_id,
                                                                const std::string& table_id, std::size_t column_count) {
  std::lock_guard lock(registry.mutex);
  if (registry.poisoned) return std::unexpected(internal_action_error());
  const auto now = std::chrono::steady_clock::now();
  auto found = registry.entries.find(job_id);
  if (found == registry.entries.end() || found->second.expires <= now) return std::unexpected(invalid_input());
  auto& entry = found->second;
  if (entry.scope != scope || entry.taken) return std::unexpected(invalid_input());
  if (entry.state != 1) return std::unexpected(invalid_input());
  if (entry.table_id != table_id || entry.headers.size() != column_count) return std::unexpected(invalid_input());
  if (!reread_import_source(entry.source)) return std::unexpected(invalid_input());
  entry.taken = true;
  return std::make_unique<ImportLease>(registry, job_id, entry);
}

CommandResult<void> remove_pending_import(PendingImportRegistry& registry, const std::string& job_id) {
  std::lock_guard lock(registry.mutex);
  if (registry.poisoned) return std::unexpected(internal_action_error());
  registry.entries.erase(job_id);
  return {};
}

std::optional<std::string> misfit_note(std::uint64_t count) {
  if (count == 0) return std::nullopt;
  if (count == 1) return std::string("1 value didn't fit its field and was left empty");
  return fmt::format("{} values didn't fit their fields and were left empty", count);
}

std::string emptied_counts_json(const std::map<std::string, std::uint64_t>& counts) {
  return platform::json::write(platform::json::Value(emptied_counts_object(counts)));
}

model::ModelResult<storage::CommitRecord> run_import_job(storage::WorkspaceStore& store, ImportLease& lease,
                                                         const std::string& job_id, const std::string& table_id,
                                                         const std::vector<ImportColumnMapping>& mappings,
                                                         ImportRunMode run_mode) {
  auto table = storage::load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return std::unexpected(ModelError::invalid_value("table"));
  const auto& fields = (*table)->fields;
  if (mappings.size() != lease.headers.size()) return std::unexpected(ModelError::invalid_value("import mappings"));
  if (mappings.size() > 256) return std::unexpected(ModelError::invalid_value("import columns"));
  std::set<std::string> new_keys;
  std::set<std::string> existing_ids;
  bool any = false;
  for (const auto& mapping : mappings) {
    if (const auto* added = std::get_if<ImportColumnMapping::NewField>(&mapping.target)) {
      any = true;
      if (!is_identifier(added->key)) return std::unexpected(ModelError::invalid_value("field key"));
      if (added->label.size() > 80) return std::unexpected(ModelError::invalid_value("field label"));
      if (auto ok = model::validate_label_text("field label", added->label); !ok) return std::unexpected(ok.error());
      if (added->field_type.is_computed()) return std::unexpected(ModelError::invalid_value("field type"));
      const bool clash = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.key == added->key; });
      if (clash || !new_keys.insert(added->key).second) return std::unexpected(ModelError::invalid_value("field key"));
    } else if (const auto* existing = std::get_if<ImportColumnMapping::ExistingField>(&mapping.target)) {
      any = true;
      if (!is_identifier(existing->field_id)) return std::unexpected(ModelError::invalid_value("field"));
      auto field =
          std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.id == existing->field_id; });
      if (field == fields.end() || field->type.is_computed() || !existing_ids.insert(existing->field_id).second) {
        return std::unexpected(ModelError::invalid_value("import field"));
      }
    }
  }
  if (!any) return std::unexpected(ModelError::invalid_value("import mappings"));

  const CsvFormat format{lease.delimiter, lease.skip_first_line};
  CsvReaderFactory open_reader = [&]() -> std::expected<CsvReader, CsvReadError> {
    auto text = open_import_text(lease.source, lease.encoding);
    if (!text) return std::unexpected(text.error());
    return CsvReader::open(std::move(*text), format);
  };
  auto plan = build_import_rows(table_id, open_reader, lease.headers.size(), mappings, fields);
  if (!plan) return std::unexpected(plan.error());

  // Where the rows came from.
  platform::json::Object tag;
  tag.set("korvell_source", "csv:" + job_id);
  const std::string tag_text = platform::json::write(platform::json::Value(std::move(tag)));
  std::optional<std::string> origin_id;
  auto find_origin = [&](const std::vector<storage::FieldDef>& list) -> model::ModelResult<bool> {
    for (const auto& f : list) {
      if (f.key != "list_import_origin") continue;
      if (!f.type.is<model::FieldType::Json>())
        return std::unexpected(ModelError::invalid_value("import source field"));
      origin_id = f.id;
      return true;
    }
    return false;
  };
  auto in_table = find_origin(fields);
  if (!in_table) return std::unexpected(in_table.error());
  if (!*in_table) {
    auto in_plan = find_origin(plan->new_fields);
    if (!in_plan) return std::unexpected(in_plan.error());
  }
  if (!origin_id && fields.size() + plan->new_fields.size() <= 119) {
    auto id = model::new_prefixed_id("field");
    if (!id) return std::unexpected(id.error());
    std::vector<std::string> labels;
    for (const auto& f : fields) labels.push_back(f.label);
    for (const auto& f : plan->new_fields) labels.push_back(f.label);
    plan->new_fields.push_back(
        storage::FieldDef{*id, "list_import_origin", model::unique_label("Source", labels), model::FieldType::Json{}});
    origin_id = *id;
  }
  if (origin_id) {
    for (auto& row : plan->rows) row.fields.insert_or_assign(*origin_id, model::CellValue::json(tag_text));
  }

  std::uint64_t misfits = 0;
  for (const auto& [field, count] : plan->misfits) misfits += count;

  storage::CommitScope scope = storage::commit_scope_for_table(table_id);
  for (std::size_t i = 0; i < plan->new_fields.size() && i < 64; ++i) scope.field_ids.push_back(plan->new_fields[i].id);
  for (std::size_t i = 0; i < plan->rows.size() && i < 32; ++i) scope.record_sample_ids.push_back(plan->rows[i].id);
  scope.job_id = job_id;
  storage::CommitSummaryRecord summary;
  summary.rows_added = plan->rows.size();
  summary.fields_added = plan->new_fields.size();
  summary.note = misfit_note(misfits);
  auto commit = storage::record_desktop_commit(store, {.message = "Import CSV",
                                                      .kind = storage::CommitKind::ImportApplied,
                                                      .scope = scope,
                                                      .summary = summary,
                                                      .restore_point = storage::RestorePoint::Take});
  if (!commit) return std::unexpected(commit.error());

  auto now = model::now_utc_ms();
  if (!now) return std::unexpected(now.error());
  storage::AuditEvent audit;
  audit.actor_id = model::current_attribution().actor;
  audit.workspace_id = store.workspace_id();
  audit.capability = storage::AuditCapability::Import;
  audit.action = storage::AuditAction::ImportApplied;
  audit.object_ids = {table_id};
  audit.request_id = fmt::format("import_apply_{}", *now);
  audit.commit_id = commit->id;
  auto created = model::now_utc_ms();
  if (!created) return std::unexpected(created.error());
  audit.created_at_utc_ms = *created;
  platform::json::Object metadata;
  metadata.set("detected_encoding", lease.encoding);
  metadata.set("values_emptied", misfits);
  metadata.set("values_emptied_by_field", emptied_counts_object(plan->misfits));
  metadata.set("run_imported_rows", import_run_mode_name(run_mode));
  audit.redacted_metadata = platform::json::write(platform::json::Value(std::move(metadata)));

  // Enrichment on the new rows: the table's enrichment fields when asked to
  // run; the table's auto-run grant otherwise.
  std::vector<std::string> run_after;
  if (run_mode == ImportRunMode::Run) {
    for (const auto& f : fields) {
      if (f.type.is<model::FieldType::Enrichment>()) run_after.push_back(f.id);
    }
  }
  const bool hold = run_mode == ImportRunMode::Hold;

  storage::RowImport request{table_id, plan->new_fields, std::move(plan->rows)};
  auto outcome = storage::import_rows(store, store.workspace_id(), request, *commit, audit, run_after, hold);
  if (!outcome) return std::unexpected(outcome.error());
  lease.committed.store(true);
  return outcome->commit;
}

CommandResult<storage::CommitRecord> apply_import_command(const ApplyImportRequest& request, ImportRuntime& runtime,
                                                          storage::WorkspaceStoreLock& store) {
  return with_attribution(request.actor, [&]() -> CommandResult<storage::CommitRecord> {
    if (auto ok = claim_import_scope(runtime.scope_slot); !ok) return std::unexpected(ok.error());
    if (!is_identifier(request.table_id) || !is_identifier(request.job_id)) return std::unexpected(invalid_input());
    auto lease = take_pending_import(runtime.registry, local_import_scope(), request.job_id, request.table_id,
                                     request.mappings.size());
    if (!lease) return std::unexpected(lease.error());
    std::optional<model::ModelResult<storage::CommitRecord>> ran;
    try {
      auto locked = store.with([&](storage::WorkspaceStore& s) {
        return run_import_job(s, **lease, request.job_id, request.table_id, request.mappings, request.run_mode);
      });
      if (!locked) return std::unexpected(internal_action_error());
      ran = std::move(*locked);
    } catch (...) {
      return std::unexpected(internal_action_error());
    }
    if (!*ran) return std::unexpected(model::model_error_to_user_error(ran->error()));
    if (auto removed = remove_pending_import(runtime.registry, request.job_id); !removed) {
      return std::unexpected(removed.error());
    }
    return std::move(**ran);
  });
}

}  // namespace korvell::desktop_runtime
