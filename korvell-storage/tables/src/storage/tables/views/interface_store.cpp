#include "storage/tables/views/interface_store.hpp"

#include <algorithm>
#include <map>

#include "contract/interface/document_writer.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/interface_document_store.hpp"
#include "storage/records/stored_interface.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/interface_checks.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

void write_canonical(std::string& out, const json::Value& value) {
  if (const json::Object* object = value.if_object()) {
    std::vector<const json::Object::Member*> members;
    for (const auto& member : *object) members.push_back(&member);
    std::stable_sort(members.begin(), members.end(),
                     [](const json::Object::Member* a, const json::Object::Member* b) { return a->first < b->first; });
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out += ',';
      json::write_string(out, members[i]->first);
      out += ':';
      write_canonical(out, members[i]->second);
    }
    out += '}';
    return;
  }
  if (const json::Array* array = value.if_array()) {
    out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out += ',';
      write_canonical(out, (*array)[i]);
    }
    out += ']';
    return;
  }
  json::write_to(out, value);
}

Result<std::string> document_text(const contract::Interface& document) {
  auto value = contract::write_interface_document(document);
  if (!value) return storage_failed();
  return json::write(*value);
}

// The fixed text shown on a block whose check failed.
std::string problem_text(const ModelError& error) {
  if (const auto* invalid = error.get_if<ModelError::InvalidValue>()) {
    static const std::map<std::string, std::string, std::less<>> kTexts = {
        {"kpi grouping", "KPI requires an ungrouped total"},
        {"chart series", "chart configuration no longer matches its metrics"},
        {"metric field type", "not supported for this field type"},
        {"interface source view", "saved view no longer exists"},
        {"interface filter binding", "filter target no longer exists"},
        {"interface source view query", "saved view query no longer matches its fields"},
    };
    if (auto it = kTexts.find(invalid->subject); it != kTexts.end()) return it->second;
  }
  return std::string(kProblemFieldGone);
}

Result<void> begin_checks(std::string_view workspace_id, std::string_view interface_id) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(interface_id)) return fail(ModelError::EmptyValue{"interface"});
  return {};
}

Result<void> check_revision(const std::optional<contract::Interface>& stored,
                            const std::optional<std::string>& expected) {
  if (!stored && !expected) return {};
  if (!stored || !expected) return invalid_value("interface revision");
  auto revision = interface_revision(*stored);
  if (!revision) return std::unexpected(revision.error());
  if (*revision != *expected) return invalid_value("interface revision");
  return {};
}

}  // namespace

std::string canonical_json(const json::Value& value) {
  std::string out;
  write_canonical(out, value);
  return out;
}

Result<std::string> interface_revision(const contract::Interface& document) {
  auto value = contract::write_interface_document(document);
  if (!value) return storage_failed();
  std::string text = canonical_json(*value);
  return "\"i_" + platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(text))) + "\"";
}

Result<std::optional<contract::Interface>> read_stored_interface(Connection& connection, std::string_view workspace_id,
                                                                 std::string_view interface_id) {
  auto text = query_optional_string(connection,
                                    "SELECT definition_json FROM local_interfaces WHERE workspace_id = ?1 AND id = ?2",
                                    workspace_id, interface_id);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<contract::Interface>();
  auto document = json_forms::interface_from_json(**text);
  if (!document) return storage_failed();
  return std::optional<contract::Interface>(std::move(*document));
}

std::vector<BlockProblem> interface_block_problems(WorkspaceStore& store, std::string_view workspace_id,
                                                   const contract::Interface& document) {
  std::vector<BlockProblem> problems;
  InterfaceCheckContext context{store, std::string(workspace_id), {}};
  for (const auto& page : document.pages) {
    for (const auto& block : page.blocks) {
      if (std::holds_alternative<contract::UnsupportedContent>(block.content)) {
        problems.push_back({page.id, block.id, std::string(kProblemUnsupportedBlock)});
        continue;
      }
      if (auto table = block_table_id(block)) {
        if (!block_table_fields(context, *table)) {
          problems.push_back({page.id, block.id, std::string(kProblemTableDeleted)});
          continue;
        }
      }
      Result<void> checked = validate_block_content(block, context);
      if (checked) checked = validate_filter_control_targets(block, page.blocks);
      if (checked) checked = validate_block_section(block, page.blocks, context);
      if (!checked) problems.push_back({page.id, block.id, problem_text(checked.error())});
    }
  }
  return problems;
}

Result<LoadedInterface> load_interface(WorkspaceStore& store, std::string_view workspace_id,
                                       std::string_view interface_id) {
  if (auto ok = begin_checks(workspace_id, interface_id); !ok) return std::unexpected(ok.error());
  std::string text;
  std::int64_t updated = 0;
  {
    auto stmt = store.connection().cached(
        "SELECT definition_json, updated_at_utc_ms FROM local_interfaces WHERE workspace_id = ?1 AND id = ?2");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = bind_all(**stmt, workspace_id, interface_id); !ok) return std::unexpected(ok.error());
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return invalid_value("interface");
    text = (*stmt)->column_text(0);
    updated = (*stmt)->column_int64(1);
  }
  auto document = json_forms::interface_from_json(text);
  if (!document) return storage_failed();
  LoadedInterface loaded;
  loaded.problems = interface_block_problems(store, workspace_id, *document);
  auto revision = interface_revision(*document);
  if (!revision) return std::unexpected(revision.error());
  loaded.revision = std::move(*revision);
  loaded.interface = std::move(*document);
  loaded.updated_at_utc_ms = updated;
  return loaded;
}

Result<std::vector<InterfaceSummary>> list_table_interfaces(WorkspaceStore& store, std::string_view workspace_id,
                                                            const std::optional<std::string>& table_id) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (table_id && is_blank(*table_id)) return fail(ModelError::EmptyValue{"table"});
  auto stmt = store.connection().cached(
      table_id ? "SELECT id, table_id, name, updated_at_utc_ms FROM local_interfaces WHERE workspace_id = ?1 AND "
                 "table_id = ?2 ORDER BY name ASC, id ASC"
               : "SELECT id, table_id, name, updated_at_utc_ms FROM local_interfaces WHERE workspace_id = ?1 "
                 "ORDER BY name ASC, id ASC");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, workspace_id); !ok) return std::unexpected(ok.error());
  if (table_id) {
    if (auto ok = (*stmt)->bind(2, std::string_view(*table_id)); !ok) return std::unexpected(ok.error());
  }
  std::vector<InterfaceSummary> summaries;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    summaries.push_back(
        {(*stmt)->column_text(0), (*stmt)->column_optional_text(1), (*stmt)->column_text(2), (*stmt)->column_int64(3)});
  }
  return summaries;
}

Result<void> write_interface(Change& change, std::string_view workspace_id, const contract::Interface& document,
                             const std::optional<contract::Interface>& stored) {
  if (auto ok = begin_checks(workspace_id, document.id); !ok) return ok;
  if (document.workspace_id != workspace_id) return invalid_value("interface workspace");
  WorkspaceStore& store = change.store();
  Connection& c = change.connection();
  InterfaceCheckContext context{store, std::string(workspace_id), {}};
  auto checked = stored ? validate_interface_update(document, *stored, context)
                        : validate_interface_document(document, std::nullopt, context);
  if (!checked) return checked;
  auto text = document_text(document);
  if (!text) return std::unexpected(text.error());
  if (text->size() > kMaxInterfaceJsonBytes) return invalid_value("interface json");
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  if (document.table_id) {
    if (auto ok = ensure_table_in_workspace(c, workspace_id, *document.table_id); !ok) return ok;
  }
  if (!stored) {
    auto count = query_int(c, "SELECT count(*) FROM local_interfaces WHERE workspace_id = ?1", workspace_id);
    if (!count) return std::unexpected(count.error());
    if (*count >= static_cast<std::int64_t>(kMaxInterfacesPerWorkspace)) return invalid_value("interface count");
  }
  if (auto ok =
          run_sql(c,
                  "INSERT INTO local_interfaces ( id, workspace_id, table_id, container_id, name, "
                  "definition_json, created_at_utc_ms, updated_at_utc_ms ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                  "?7) ON CONFLICT(workspace_id, id) DO UPDATE SET table_id = excluded.table_id, container_id = "
                  "excluded.container_id, name = excluded.name, definition_json = excluded.definition_json, "
                  "updated_at_utc_ms = excluded.updated_at_utc_ms",
                  document.id, workspace_id, document.table_id, document.container_id, document.name, *text, *now);
      !ok) {
    return ok;
  }
  change.queue_sync([&store, &commit = change.commit(), document] {
    std::vector<SyncOperationPayload> payloads{SyncOperationPayload{SyncOperationPayload::UpsertInterface{document}}};
    return queue_sync_payloads(store, commit, document.table_id, std::move(payloads));
  });
  return {};
}

Result<LoadedInterface> save_interface(WorkspaceStore& store, std::string_view workspace_id,
                                       const contract::Interface& document,
                                       const std::optional<std::string>& expected_revision,
                                       const CommitRecord& commit) {
  std::optional<LoadedInterface> loaded;
  auto written = write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    auto stored = read_stored_interface(change.connection(), workspace_id, document.id);
    if (!stored) return std::unexpected(stored.error());
    if (auto ok = check_revision(*stored, expected_revision); !ok) return ok;
    if (auto ok = write_interface(change, workspace_id, document, *stored); !ok) return ok;
    auto reloaded = load_interface(store, workspace_id, document.id);
    if (!reloaded) return std::unexpected(reloaded.error());
    loaded = std::move(*reloaded);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return std::move(*loaded);
}

Result<LoadedInterface> apply_interface_block_change(WorkspaceStore& store, std::string_view workspace_id,
                                                     std::string_view interface_id, std::string_view page_id,
                                                     const query::InterfaceBlockChange& change,
                                                     const std::string& expected_revision, const CommitRecord& commit) {
  std::optional<LoadedInterface> loaded;
  auto written = write_change(store, workspace_id, commit, [&](Change& write) -> Result<void> {
    auto stored = read_stored_interface(write.connection(), workspace_id, interface_id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return invalid_value("interface revision");
    if (auto ok = check_revision(*stored, expected_revision); !ok) return ok;
    auto changed = query::apply_interface_block_change(**stored, page_id, change);
    if (!changed) return std::unexpected(changed.error());
    if (auto ok = write_interface(write, workspace_id, *changed, *stored); !ok) return ok;
    auto reloaded = load_interface(store, workspace_id, changed->id);
    if (!reloaded) return std::unexpected(reloaded.error());
    loaded = std::move(*reloaded);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return std::move(*loaded);
}

Result<void> remove_interface(WorkspaceStore& store, std::string_view workspace_id, std::string_view interface_id,
                              const std::string& expected_revision, const CommitRecord& commit) {
  if (auto ok = begin_checks(workspace_id, interface_id); !ok) return ok;
  std::optional<std::string> table_id;
  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    auto stored = read_stored_interface(c, workspace_id, interface_id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return invalid_value("interface revision");
    if (auto ok = check_revision(*stored, expected_revision); !ok) return ok;
    if (auto ok =
            run_sql(c, "DELETE FROM local_interfaces WHERE workspace_id = ?1 AND id = ?2", workspace_id, interface_id);
        !ok) {
      return ok;
    }
    table_id = (*stored)->table_id;
    change.queue_sync([&] {
      std::vector<SyncOperationPayload> payloads{
          SyncOperationPayload{SyncOperationPayload::DeleteInterface{std::string(interface_id)}}};
      return queue_sync_payloads(store, commit, table_id, std::move(payloads));
    });
    return {};
  });
}

}  // namespace korvell::storage
