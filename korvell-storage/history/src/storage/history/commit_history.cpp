#include "storage/history/commit_history.hpp"

#include <sqlite3.h>
#include <array>

#include "model/identifier.hpp"
#include "model/unicode_text.hpp"
#include "storage/history/commit_reader.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

constexpr std::array<std::string_view, 7> kActionTypeNames = {"enrichment", "table_schema", "rows", "views",
                                                              "imports",    "restore",      "fork"};
constexpr std::string_view kSurfaceSql =
    "(CASE WHEN json_type(c.source_json) = 'object' THEN 'agent' ELSE json_extract(c.source_json, '$') END)";
constexpr std::string_view kTableNameSql =
    "lower(COALESCE((SELECT lt.name FROM local_tables lt WHERE lt.workspace_id = c.workspace_id AND lt.id = "
    "json_extract(c.scope_json, '$.table_ids[0]')), ''))";

std::string_view surface_name(CommitSource::Kind kind) {
  switch (kind) {
    case CommitSource::Kind::Desktop:
      return "desktop";
    case CommitSource::Kind::Agent:
      return "agent";
    case CommitSource::Kind::Mcp:
      return "mcp";
    case CommitSource::Kind::Api:
      return "api";
    case CommitSource::Kind::CloudWorker:
      return "cloud_worker";
  }
  return "desktop";
}

bool ids_ok(const std::vector<std::string>& ids, std::size_t max) {
  if (ids.size() > max) return false;
  for (const auto& id : ids) {
    if (!model::is_valid_identifier(id)) return false;
  }
  return true;
}

bool names_ok(const std::vector<std::string>& values, std::initializer_list<std::string_view> names) {
  for (const auto& v : values) {
    bool found = false;
    for (auto n : names) found = found || n == v;
    if (!found) return false;
  }
  return true;
}

void append_in(std::string& sql, std::vector<SqlParameter>& p, std::string_view expression,
               const std::vector<std::string>& values) {
  sql += expression;
  sql += " IN (";
  for (std::size_t i = 0; i < values.size(); ++i) {
    sql += i == 0 ? "?" : ", ?";
    p.emplace_back(values[i]);
  }
  sql += ")";
}

std::string scope_exists(std::string_view ids_sql) {
  return "EXISTS (SELECT 1 FROM commit_table_scope ts WHERE ts.workspace_id = c.workspace_id AND ts.commit_id = "
         "c.id AND ts.table_id IN (" +
         std::string(ids_sql) + "))";
}

std::string sort_expression(CommitSortKey key) {
  switch (key) {
    case CommitSortKey::TableName:
      return std::string(kTableNameSql);
    case CommitSortKey::Actor:
      return "c.actor_id";
    case CommitSortKey::ActionType:
      return commit_action_type_sql();
    case CommitSortKey::AppendOrder:
      break;
  }
  return "NULL";
}

Result<void> bind_parameters(Statement& s, const std::vector<SqlParameter>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    int index = static_cast<int>(i + 1);
    if (const auto* text = std::get_if<std::string>(&parameters[i])) {
      if (!s.bind(index, std::string_view(*text))) return storage_failed();
    } else if (!s.bind(index, std::get<std::int64_t>(parameters[i]))) {
      return storage_failed();
    }
  }
  return {};
}

}  // namespace

std::string_view commit_action_type_name(CommitActionType type) {
  return kActionTypeNames[static_cast<std::size_t>(type)];
}

const std::string& commit_action_type_sql() {
  static const std::string sql =
      "(CASE WHEN m.kind = 'provider_results_applied' OR (m.kind IN ('field_added', 'field_deleted') AND "
      "m.provider_id IS NOT NULL) THEN 'enrichment' "
      "WHEN m.kind = 'table_created' AND substr(c.message, 1, 12) = 'Forked from ' THEN 'fork' "
      "WHEN m.kind = 'provider_results_applied' THEN 'enrichment' "
      "WHEN m.kind IN ('table_created', 'table_renamed', 'table_deleted', 'field_added', 'field_renamed', "
      "'field_deleted', 'field_type_changed') THEN 'table_schema' "
      "WHEN m.kind IN ('manual_edit_batch', 'sync_applied') THEN 'rows' "
      "WHEN m.kind = 'view_changed' THEN 'views' "
      "WHEN m.kind IN ('import_applied', 'list_import_applied') THEN 'imports' "
      "WHEN m.kind IN ('local_undo', 'reverted_to_version') THEN 'restore' END)";
  return sql;
}

Result<CommitFilter> parse_commit_filter(CommitFilter f) {
  if ((f.since_utc_ms && *f.since_utc_ms <= 0) || (f.until_utc_ms && *f.until_utc_ms <= 0)) {
    return invalid_value("utc timestamp millis");
  }
  if (f.since_utc_ms && f.until_utc_ms && *f.since_utc_ms > *f.until_utc_ms) return invalid_value("commit time range");
  if (f.kinds.size() > 16 || f.action_types.size() > 7 || f.sources.size() > 5) return invalid_value("commit kinds");
  if (!ids_ok(f.actors, 32)) return invalid_value("commit actor");
  if (!ids_ok(f.tables, 64)) return invalid_value("commit table");
  if (!ids_ok(f.providers, 32)) return invalid_value("commit provider");
  if (f.conditions.size() > 16) return invalid_value("commit conditions");
  for (const auto& c : f.conditions) {
    switch (c.dimension) {
      case CommitDimension::Actor:
        if (!ids_ok(c.values, 32)) return invalid_value("commit actor");
        break;
      case CommitDimension::ActionType:
        if (!names_ok(c.values, {"enrichment", "table_schema", "rows", "views", "imports", "restore", "fork"})) {
          return invalid_value("commit action type");
        }
        break;
      case CommitDimension::Provider:
        if (!ids_ok(c.values, 32)) return invalid_value("commit provider");
        break;
      case CommitDimension::Table:
        if (!ids_ok(c.values, 64)) return invalid_value("commit table");
        break;
      case CommitDimension::Surface:
        if (!names_ok(c.values, {"desktop", "agent", "api", "mcp", "cloud_worker"})) {
          return invalid_value("commit surface");
        }
        break;
    }
  }
  f.search = std::string(model::trim_unicode(f.search));
  if (f.search.size() > 200) return invalid_value("commit search");
  return f;
}

void append_commit_filter_sql(std::string& sql, std::vector<SqlParameter>& p, std::string_view workspace_id,
                              const CommitFilter& f) {
  sql += " WHERE c.workspace_id = ?";
  p.emplace_back(std::string(workspace_id));
  sql += f.include_minor ? " AND COALESCE(m.durability_tier, 'ephemeral') IN ('primary', 'minor')"
                         : " AND COALESCE(m.durability_tier, 'ephemeral') IN ('primary')";
  if (f.since_utc_ms) {
    sql += " AND c.created_at_utc_ms >= ?";
    p.emplace_back(*f.since_utc_ms);
  }
  if (f.until_utc_ms) {
    sql += " AND c.created_at_utc_ms <= ?";
    p.emplace_back(*f.until_utc_ms);
  }
  auto names = [](const auto& list, auto name_of) {
    std::vector<std::string> out;
    for (const auto& v : list) out.emplace_back(name_of(v));
    return out;
  };
  if (!f.kinds.empty()) {
    sql += " AND ";
    append_in(sql, p, "m.kind", names(f.kinds, [](CommitKind k) { return commit_kind_text(k); }));
  }
  if (!f.actors.empty()) {
    sql += " AND ";
    append_in(sql, p, "c.actor_id", f.actors);
  }
  if (!f.providers.empty()) {
    sql += " AND ";
    append_in(sql, p, "m.provider_id", f.providers);
  }
  if (!f.action_types.empty()) {
    sql += " AND ";
    append_in(sql, p, commit_action_type_sql(), names(f.action_types, commit_action_type_name));
  }
  if (!f.sources.empty()) {
    sql += " AND ";
    append_in(sql, p, kSurfaceSql, names(f.sources, surface_name));
  }
  if (!f.search.empty()) {
    std::string pattern = "%";
    for (char ch : f.search) {
      if (ch == '\\' || ch == '%' || ch == '_') pattern += '\\';
      pattern += ch;
    }
    pattern += '%';
    sql +=
        " AND (c.message LIKE ? ESCAPE '\\' OR c.short_id LIKE ? ESCAPE '\\' OR COALESCE(m.provider_id, '') LIKE ? "
        "ESCAPE '\\' OR COALESCE(json_extract(c.summary_json, '$.note'), '') LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 "
        "FROM commit_table_scope ts JOIN local_tables lt ON lt.workspace_id = ts.workspace_id AND lt.id = "
        "ts.table_id WHERE ts.workspace_id = c.workspace_id AND ts.commit_id = c.id AND lt.name LIKE ? ESCAPE '\\'))";
    for (int i = 0; i < 5; ++i) p.emplace_back(pattern);
  }
  for (const auto& c : f.conditions) {
    if (c.values.empty()) continue;
    sql += c.negated ? " AND NOT " : " AND ";
    if (c.dimension == CommitDimension::Table) {
      std::string marks;
      for (std::size_t i = 0; i < c.values.size(); ++i) marks += i == 0 ? "?" : ", ?";
      sql += scope_exists(marks);
      for (const auto& v : c.values) p.emplace_back(v);
      continue;
    }
    std::string expression;
    switch (c.dimension) {
      case CommitDimension::Actor:
        expression = "c.actor_id";
        break;
      case CommitDimension::ActionType:
        expression = commit_action_type_sql();
        break;
      case CommitDimension::Provider:
        expression = "m.provider_id";
        break;
      default:
        expression = std::string(kSurfaceSql);
        break;
    }
    sql += "(";
    append_in(sql, p, "COALESCE(" + expression + ", '')", c.values);
    sql += ")";
  }
  if (!f.tables.empty()) {
    std::string marks;
    for (std::size_t i = 0; i < f.tables.size(); ++i) marks += i == 0 ? "?" : ", ?";
    sql += " AND " + scope_exists(marks);
    for (const auto& v : f.tables) p.emplace_back(v);
  }
}

Result<CommitPage> query_commits(WorkspaceStore& store, std::string_view workspace_id, std::uint64_t limit,
                                 const std::optional<std::string>& cursor, CommitFilter filter) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  auto parsed = parse_commit_filter(std::move(filter));
  if (!parsed) return std::unexpected(parsed.error());
  const CommitFilter& f = *parsed;
  Connection& c = store.connection();
  const std::string key = sort_expression(f.sort);
  const bool append_order = f.sort == CommitSortKey::AppendOrder;
  const std::string_view compare = f.ascending ? " > " : " < ";
  const std::string from =
      " FROM commits c LEFT JOIN commit_list_metadata m ON m.workspace_id = c.workspace_id AND m.commit_id = c.id";

  std::optional<SqlParameter> cursor_value;
  std::int64_t cursor_seq = 0;
  if (cursor) {
    std::string trimmed(model::trim_unicode(*cursor));
    if (trimmed.empty()) return fail(ModelError::EmptyValue{"commit"});
    if (!model::is_valid_identifier(trimmed)) return invalid_value("commit");
    auto stmt = c.prepare("SELECT " + key + ", m.append_seq" + from + " WHERE c.workspace_id = ?1 AND c.id = ?2");
    if (!stmt) return std::unexpected(stmt.error());
    if (!stmt->bind(1, workspace_id) || !stmt->bind(2, std::string_view(trimmed))) return storage_failed();
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return invalid_value("commit cursor");
    if (stmt->column_type(1) != SQLITE_INTEGER) return storage_failed();
    cursor_seq = stmt->column_int64(1);
    if (!append_order) cursor_value = SqlParameter(stmt->column_text(0));
  }

  std::string sql =
      "SELECT c.id, c.short_id, c.message, c.kind_json, c.scope_json, c.summary_json, c.created_at_utc_ms, "
      "c.schema_version, c.actor_id, c.source_json" +
      from;
  std::vector<SqlParameter> p;
  append_commit_filter_sql(sql, p, workspace_id, f);
  if (cursor && append_order) {
    sql += " AND m.append_seq" + std::string(compare) + "?";
    p.emplace_back(cursor_seq);
  } else if (cursor) {
    sql += " AND (" + key + std::string(compare) + "? OR (" + key + " = ? AND m.append_seq < ?))";
    p.push_back(*cursor_value);
    p.push_back(*cursor_value);
    p.emplace_back(cursor_seq);
  }
  const std::string direction = f.ascending ? " ASC" : " DESC";
  sql += append_order ? " ORDER BY m.append_seq" + direction : " ORDER BY " + key + direction + ", m.append_seq DESC";
  sql += " LIMIT ?";
  p.emplace_back(static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX - 1) + 1));

  auto stmt = c.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_parameters(*stmt, p); !ok) return std::unexpected(ok.error());
  CommitPage page;
  page.limit = limit;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    if (page.items.size() == limit) {
      page.has_more = true;
      break;
    }
    std::int64_t layout = stmt->column_int64(7);
    if (layout != 2) {
      return fail(ModelError::InvalidSchemaVersion{2, static_cast<std::uint32_t>(layout)});
    }
    CommitListItem item;
    item.id = stmt->column_text(0);
    item.short_id = stmt->column_text(1);
    item.message = stmt->column_text(2);
    auto kind = decode_commit_kind(stmt->column_text(3));
    if (!kind) return std::unexpected(kind.error());
    item.kind = *kind;
    auto scope = decode_commit_scope_record(stmt->column_text(4));
    if (!scope) return storage_failed();
    item.scope = std::move(*scope);
    auto summary = decode_commit_summary_record(stmt->column_text(5));
    if (!summary) return storage_failed();
    item.summary = std::move(*summary);
    item.created_at_utc_ms = stmt->column_int64(6);
    item.actor_id = stmt->column_text(8);
    auto source = decode_commit_source(stmt->column_text(9));
    if (!source) return std::unexpected(source.error());
    item.source = std::move(*source);
    page.items.push_back(std::move(item));
  }
  if (page.has_more && !page.items.empty()) page.next_cursor = page.items.back().id;
  return page;
}

}  // namespace korvell::storage
