#include "storage/search/table_search.hpp"

#include <algorithm>
#include <set>

#include "filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/records/record_query.hpp"
#include "storage/records/sql_params_binding.hpp"
#include "storage/search/search_scope.hpp"
#include "storage/sqlite/connection.hpp"
#include "storage/workspace_store.hpp"
#include "unicode/case_mapping.hpp"
#include "unicode/text_length.hpp"
#include "unicode/trim.hpp"
#include "unicode/utf8.hpp"

namespace korvell::storage::search {
namespace {

namespace unicode = platform::unicode;

// Over the fts rowid: the cell's field slot and its record data row.
constexpr std::string_view kIndexCells =
    "local_search_cells_fts CROSS JOIN local_search_field_slots sl ON sl.table_id = ? "
    "AND sl.slot = local_search_cells_fts.rowid % 1024 AND sl.field_id IN (";
constexpr std::string_view kIndexData = ") CROSS JOIN local_record_data s ON s.rowid = local_search_cells_fts.rowid / 1024";

constexpr std::string_view kScanValue = "je.value";
constexpr std::string_view kIndexValue = "s.fields ->> sl.path";

constexpr std::string_view kVocabRange =
    "SELECT term FROM local_search_cells_vocab WHERE term >= ?1 AND term < ?2 LIMIT ?3";
constexpr std::string_view kDenseCheck =
    "SELECT s.record_count = COALESCE(\n"
    "(SELECT MAX(position) + 1 FROM local_records WHERE table_id = ?1), 0)\n"
    "FROM local_table_stats s WHERE s.table_id = ?1";

std::string large_json(std::string_view value) {
  return "(SELECT octet_length(t) > 512 AND substr(t, 1, 1) IN ('{', '[') AND json_valid(t) FROM (SELECT CAST(" +
         std::string(value) + " AS TEXT) AS t))";
}

std::string value_clause(std::string_view value) {
  return "LOWER(CAST(" + std::string(value) + " AS TEXT)) LIKE ? ESCAPE '\\' AND NOT " + large_json(value);
}

std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

std::string quote_term(std::string_view term) {
  std::string out = "\"";
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string join_terms(const std::vector<std::string>& terms, std::string_view separator) {
  std::string out;
  for (const auto& t : terms) {
    if (!out.empty()) out += separator;
    out += quote_term(t);
  }
  return out;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Binds texts from `index` on; the next free index.
Result<int> bind_texts(Statement& stmt, int index, const std::vector<std::string>& texts) {
  for (const auto& t : texts) {
    if (auto ok = stmt.bind(index++, std::string_view(t)); !ok) return std::unexpected(ok.error());
  }
  return index;
}

Result<int> bind_text(Statement& stmt, int index, std::string_view text) {
  if (auto ok = stmt.bind(index, text); !ok) return std::unexpected(ok.error());
  return index + 1;
}

// The rank is the stored position when positions are dense and nothing
// filters or reorders the records.
Result<bool> ranks_are_positions(WorkspaceStore& store, std::string_view table_id, const model::FilterSpec& filter,
                                 const query::RecordQuerySql& compiled) {
  if (!compiled.join.empty() || compiled.order_by != query::kTableOrder ||
      query::filter_needs_record_data(filter.root)) {
    return false;
  }
  auto stmt = store.connection().cached(kDenseCheck);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  return *row && (*stmt)->column_int64(0) == 1;
}

}  // namespace

std::string search_like_pattern(std::string_view query) {
  std::string out = "%";
  for (char c : unicode::to_lower(query)) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

Result<SearchMatch> build_search_match(WorkspaceStore& store, std::string_view query) {
  const std::string q = unicode::to_lower(query);
  if (q.find('\0') != std::string::npos || q.find('\x1f') != std::string::npos) return SearchMatch(UseScan{});
  auto scalars = unicode::decode_utf8(q, unicode::InvalidUtf8::replace);
  if (!scalars) return SearchMatch(UseScan{});
  if (scalars->size() >= 3) {
    std::set<std::string> runs;
    for (std::size_t i = 0; i + 3 <= scalars->size(); ++i) runs.insert(unicode::encode_utf8(scalars->substr(i, 3)));
    return SearchMatch(join_terms(std::vector<std::string>(runs.begin(), runs.end()), " AND "));
  }
  if (!is_ascii(q) || static_cast<unsigned char>(q.back()) >= 127) return SearchMatch(UseScan{});
  std::string upper = q;
  upper.back() = static_cast<char>(upper.back() + 1);
  std::vector<std::string> terms;
  {
    auto stmt = store.connection().cached(kVocabRange);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = (*stmt)->bind(1, std::string_view(q)); !ok) return std::unexpected(ok.error());
    if (auto ok = (*stmt)->bind(2, std::string_view(upper)); !ok) return std::unexpected(ok.error());
    if (auto ok = (*stmt)->bind(3, kShortQueryTerms + 1); !ok) return std::unexpected(ok.error());
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      terms.push_back((*stmt)->column_text(0));
    }
  }
  if (terms.empty()) return SearchMatch(NoMatchPossible{});
  if (terms.size() > static_cast<std::size_t>(kShortQueryTerms)) return SearchMatch(UseScan{});
  return SearchMatch(join_terms(terms, " OR "));
}

Result<TableSearchPlanOutcome> plan_table_search(WorkspaceStore& store, std::string_view table_id,
                                                 const std::vector<std::string>& field_ids, std::string_view query,
                                                 std::int64_t limit) {
  if (unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  const std::string_view trimmed = unicode::trim(query);
  if (field_ids.empty() || trimmed.empty()) return TableSearchPlanOutcome(NothingToSearch{});
  if (field_ids.size() > kMaxSearchFields) return invalid_value("search fields");
  if (unicode::char_count(trimmed) > kMaxSearchQueryChars) return invalid_value("search query");
  if (limit < 1 || limit > kMaxSearchLimit) return invalid_value("search limit");
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  for (const auto& id : field_ids) {
    if (find_table_field(*fields, id) == nullptr) return invalid_value("search field");
  }
  auto match = build_search_match(store, trimmed);
  if (!match) return std::unexpected(match.error());
  if (std::holds_alternative<NoMatchPossible>(*match)) return TableSearchPlanOutcome(NoMatchPossible{});
  TableSearchPlan plan;
  plan.table_fields = std::move(*fields);
  plan.like_pattern = search_like_pattern(trimmed);
  if (auto* expression = std::get_if<std::string>(&*match)) plan.match_expression = std::move(*expression);
  plan.limit = limit;
  return TableSearchPlanOutcome(std::move(plan));
}

namespace {

// The hits of the count statement, read instead of counted: the stored
// position, record id and field id of at most 10001 cells.
struct CountedHits {
  SearchHitCounts counts;
  std::vector<SearchHit> hits;
};

// REQUIRES for `collect`: a match expression.
Result<CountedHits> run_count_statement(WorkspaceStore& store, std::string_view table_id,
                                        const model::FilterSpec& filter, const std::vector<std::string>& field_ids,
                                        const TableSearchPlan& plan, bool collect) {
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto compiled = query::compile_view_query_sql(filter.root, plan.table_fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  const bool indexed = plan.match_expression.has_value();
  std::string source;
  std::string clause;
  if (indexed) {
    source = std::string(kIndexCells) + placeholders(field_ids.size()) + std::string(kIndexData) +
             " CROSS JOIN local_records r ON r.id = s.record_id AND r.table_id = s.table_id";
    clause = "local_search_cells_fts MATCH ? AND " + value_clause(kIndexValue);
  } else {
    source = "local_records r " + std::string(query::kRecordDataJoin) + " JOIN json_each(d.fields) AS je ON je.key IN (" +
             placeholders(field_ids.size()) + ")";
    clause = value_clause(kScanValue);
  }
  const std::string hits = "FROM " + source + " " + (indexed ? compiled->join : std::string()) +
                           " WHERE r.table_id = ? AND (" + compiled->where.sql + ") AND " + clause + " LIMIT ?";
  const std::string sql =
      collect ? "SELECT r.position, r.id, sl.field_id " + hits
              : "SELECT COUNT(*) AS cell_hits, COUNT(DISTINCT hit.record_id) AS record_matches FROM (SELECT r.id AS "
                "record_id " + hits + ") AS hit";
  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  Result<int> next = 1;
  if (indexed) next = bind_text(*stmt, *next, table_id);
  if (next) next = bind_texts(*stmt, *next, field_ids);
  if (next) next = bind_text(*stmt, *next, table_id);
  if (next) next = bind_sql_params(*stmt, *next, compiled->where.params);
  if (next && indexed) next = bind_text(*stmt, *next, *plan.match_expression);
  if (next) next = bind_text(*stmt, *next, plan.like_pattern);
  if (!next) return std::unexpected(next.error());
  if (auto ok = stmt->bind(*next, kSearchCountCap + 1); !ok) return std::unexpected(ok.error());

  CountedHits result;
  std::int64_t cells = 0;
  std::int64_t records = 0;
  if (collect) {
    std::set<std::string> distinct;
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      result.hits.push_back(SearchHit{stmt->column_int64(0), stmt->column_text(1), stmt->column_text(2)});
      distinct.insert(result.hits.back().record_id);
    }
    cells = static_cast<std::int64_t>(result.hits.size());
    records = static_cast<std::int64_t>(distinct.size());
  } else {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return storage_failed();
    cells = stmt->column_int64(0);
    records = stmt->column_int64(1);
  }
  result.counts = SearchHitCounts{std::min(cells, kSearchCountCap), std::min(records, kSearchCountCap),
                                  cells > kSearchCountCap};
  return result;
}

// The page the index form would read, taken from all the hits: ordered by
// position and field id, after the cursor, cut at the limit.
std::vector<SearchHit> page_of_hits(std::vector<SearchHit> hits, std::optional<std::int64_t> cursor,
                                    std::int64_t limit) {
  if (cursor) std::erase_if(hits, [&](const SearchHit& h) { return h.query_position <= *cursor; });
  std::sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.query_position != b.query_position) return a.query_position < b.query_position;
    return a.field_id < b.field_id;
  });
  if (static_cast<std::int64_t>(hits.size()) > limit) hits.resize(static_cast<std::size_t>(limit));
  return hits;
}

}  // namespace

Result<SearchHitCounts> count_search_hits(WorkspaceStore& store, std::string_view table_id,
                                          const model::FilterSpec& filter, const std::vector<std::string>& field_ids,
                                          const TableSearchPlan& plan) {
  auto counted = run_count_statement(store, table_id, filter, field_ids, plan, false);
  if (!counted) return std::unexpected(counted.error());
  return counted->counts;
}

Result<TableSearchResult> search_table_records(WorkspaceStore& store, std::string_view table_id,
                                               const model::FilterSpec& filter, const model::SortSpec& sort,
                                               const std::vector<std::string>& field_ids, std::string_view query,
                                               std::int64_t limit, std::optional<std::int64_t> cursor) {
  if (cursor && *cursor < 0) return invalid_value("search cursor");
  auto planned = plan_table_search(store, table_id, field_ids, query, limit);
  if (!planned) return std::unexpected(planned.error());
  auto* plan = std::get_if<TableSearchPlan>(&*planned);
  if (plan == nullptr) return TableSearchResult{};

  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  if (auto checked = query::compile_view_query_sql(filter.root, plan->table_fields, *context); !checked) {
    return std::unexpected(checked.error());
  }
  auto compiled = query::compile_record_query_sql(filter.root, sort.keys, plan->table_fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  auto by_position = ranks_are_positions(store, table_id, filter, *compiled);
  if (!by_position) return std::unexpected(by_position.error());

  // When ranks are stored positions, the count statement over the index
  // already reads every hit (unless there are too many), so the page is
  // cut from them instead of running the index a second time.
  const bool collect = plan->match_expression && *by_position;
  auto counted = run_count_statement(store, table_id, filter, field_ids, *plan, collect);
  if (!counted) return std::unexpected(counted.error());
  const SearchHitCounts* counts = &counted->counts;
  auto finish = [&](std::vector<SearchHit> hits) {
    auto field_rank = [&](const std::string& id) {
      return std::find(field_ids.begin(), field_ids.end(), id) - field_ids.begin();
    };
    std::stable_sort(hits.begin(), hits.end(), [&](const SearchHit& a, const SearchHit& b) {
      if (a.query_position != b.query_position) return a.query_position < b.query_position;
      return field_rank(a.field_id) < field_rank(b.field_id);
    });
    TableSearchResult result;
    result.hits = std::move(hits);
    result.record_matches = counts->record_matches;
    result.cell_hits = counts->cell_hits;
    result.more_than_limit = counts->cell_hits > plan->limit;
    result.hits_capped = counts->hits_capped;
    return result;
  };
  if (collect && !counts->hits_capped) return finish(page_of_hits(std::move(counted->hits), cursor, plan->limit));

  const std::string position = *by_position ? "r.position" : "ROW_NUMBER() OVER (ORDER BY " + compiled->order_by + ") - 1";
  const bool scan = !plan->match_expression || (*by_position && counts->hits_capped);

  std::string sql = "WITH ranked AS (SELECT " + position + " AS query_position, r.id AS record_id";
  if (scan) {
    sql += ", d.fields AS fields FROM local_records r " + std::string(query::kRecordDataJoin);
  } else {
    sql += " FROM local_records r " + compiled->join;
  }
  sql += " WHERE r.table_id = ? AND (" + compiled->where + ")) SELECT ranked.query_position, ranked.record_id, ";
  if (scan) {
    sql += "je.key AS field_id FROM ranked JOIN json_each(ranked.fields) AS je ON je.key IN (" +
           placeholders(field_ids.size()) + ") WHERE " + value_clause(kScanValue);
  } else {
    sql += "sl.field_id AS field_id FROM " + std::string(kIndexCells) + placeholders(field_ids.size()) +
           std::string(kIndexData) + " CROSS JOIN ranked ON ranked.record_id = s.record_id WHERE " +
           "local_search_cells_fts MATCH ? AND " + value_clause(kIndexValue);
  }
  sql += " ";
  if (cursor) sql += "AND ranked.query_position > ? ";
  sql += "ORDER BY ranked.query_position ASC";
  if (!scan) sql += ", field_id ASC";
  sql += " LIMIT ?";

  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  Result<int> next = 1;
  if (!*by_position) next = bind_sql_params(*stmt, *next, compiled->order_params);
  if (next) next = bind_text(*stmt, *next, table_id);
  if (next) next = bind_sql_params(*stmt, *next, compiled->where_params);
  if (next && !scan) next = bind_text(*stmt, *next, table_id);
  if (next) next = bind_texts(*stmt, *next, field_ids);
  if (next && !scan) next = bind_text(*stmt, *next, *plan->match_expression);
  if (next) next = bind_text(*stmt, *next, plan->like_pattern);
  if (next && cursor) {
    if (auto ok = stmt->bind(*next, *cursor); !ok) return std::unexpected(ok.error());
    next = *next + 1;
  }
  if (!next) return std::unexpected(next.error());
  if (auto ok = stmt->bind(*next, plan->limit); !ok) return std::unexpected(ok.error());

  std::vector<SearchHit> hits;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    hits.push_back(SearchHit{stmt->column_int64(0), stmt->column_text(1), stmt->column_text(2)});
  }
  return finish(std::move(hits));
}

}  // namespace korvell::storage::search
