#include "storage/tables/search/table_search.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"
#include "storage/tables/search/search_scope.hpp"

namespace korvell::storage::search {
namespace {

namespace unicode = platform::unicode;

// Over the fts rowid: the cell's field slot (one probe by table and slot; the
// field id is then only tested) and its record data row.
std::string index_cells_sql() {
  return "local_search_cells_fts CROSS JOIN local_search_field_slots sl ON sl.table_id = ? AND sl.slot = " +
         cell_slot_sql("local_search_cells_fts.rowid") + " AND +sl.field_id IN (";
}
std::string index_data_sql() {
  return ") CROSS JOIN local_record_data s ON s.rowid = " + cell_data_rowid_sql("local_search_cells_fts.rowid");
}
constexpr std::string_view kIndexRecord =
    " CROSS JOIN local_records r ON r.id = s.record_id AND r.table_id = s.table_id";

constexpr std::string_view kScanValue = "je.value";
constexpr std::string_view kIndexValue = "s.fields ->> sl.path";

constexpr std::string_view kVocabRange =
    "SELECT term FROM local_search_cells_vocab WHERE term >= ?1 AND term < ?2 LIMIT ?3";
constexpr std::string_view kDenseCheck =
    "SELECT s.record_count = COALESCE(\n"
    "(SELECT MAX(position) + 1 FROM local_records WHERE table_id = ?1), 0)\n"
    "FROM local_table_stats s WHERE s.table_id = ?1";
// The first cells of one trigram, to tell rare trigrams from common ones.
constexpr std::string_view kTermProbe =
    "SELECT rowid FROM local_search_cells_fts WHERE local_search_cells_fts MATCH ?1 ORDER BY rowid LIMIT ?2";
constexpr std::int64_t kProbeCells = 32;
// The record position and id of each listed record data row.
constexpr std::string_view kRowRanks =
    "SELECT s.rowid, r.position, r.id FROM json_each(?1) AS j CROSS JOIN local_record_data s ON s.rowid = j.value "
    "CROSS JOIN local_records r ON r.id = s.record_id AND r.table_id = s.table_id";

// The trigrams the index is asked for, and the plan's whole expression when
// that is only some of its trigrams. A cell whose indexed text is its whole
// value holds every trigram of any substring of it, so only cells whose
// indexed text was cut need the whole expression tested again.
struct IndexNarrowing {
  std::string expression;
  std::optional<std::string> recheck;
};

// The value test: cast to text, LIKE the pattern (LIKE folds ASCII letters
// itself, exactly as SQL LOWER does) and no large JSON; with `recheck`, a cut
// indexed text must also hold every trigram of the plan's expression, which
// it surely does when the query occurs within it. The value is cast once
// more only when the LIKE test passed.
std::string value_clause(std::string_view value, bool recheck) {
  const std::string t = "CAST(" + std::string(value) + " AS TEXT)";
  std::string out = fmt::format(
      "{0} LIKE ? ESCAPE '\\' AND CASE WHEN octet_length({0}) <= {1} THEN 1 "
      "WHEN substr({0}, 1, 1) IN ('{{', '[') AND json_valid({0}) THEN 0 ",
      t, kLargeJsonBytes);
  if (recheck) {
    out += fmt::format(
        "WHEN octet_length({0}) <= {1} OR substr({0}, 1, {1}) LIKE ? ESCAPE '\\' THEN 1 "
        "ELSE EXISTS (SELECT 1 FROM local_search_cells_fts AS whole WHERE "
        "whole.local_search_cells_fts MATCH ? AND whole.rowid = local_search_cells_fts.rowid) ",
        t, kIndexedTextChars);
  } else {
    out += "ELSE 1 ";
  }
  return out + "END";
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

// The quoted terms of an expression "a" AND "b" AND ..., as written; none for
// any other form.
std::optional<std::vector<std::string>> and_terms(std::string_view expression) {
  constexpr std::string_view kAnd = " AND ";
  std::vector<std::string> terms;
  std::size_t i = 0;
  while (true) {
    if (i >= expression.size() || expression[i] != '"') return std::nullopt;
    std::size_t j = i + 1;
    while (j < expression.size() &&
           !(expression[j] == '"' && (j + 1 == expression.size() || expression[j + 1] != '"'))) {
      j += expression[j] == '"' ? 2 : 1;
    }
    if (j >= expression.size()) return std::nullopt;
    terms.emplace_back(expression.substr(i, j + 1 - i));
    i = j + 1;
    if (i == expression.size()) return terms;
    if (expression.substr(i, kAnd.size()) != kAnd) return std::nullopt;
    i += kAnd.size();
  }
}

// How many of a trigram's first cells were read (at most kProbeCells) and
// the id of the last one: fewer cells, or the same number spread further,
// means a rarer trigram.
struct TermSpread {
  std::string term;
  std::int64_t cells = 0;
  std::int64_t last_cell = 0;
};

Result<TermSpread> probe_term(WorkspaceStore& store, std::string term) {
  auto stmt = store.connection().cached(kTermProbe);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, std::string_view(term)); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(2, kProbeCells); !ok) return std::unexpected(ok.error());
  TermSpread spread{std::move(term)};
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    ++spread.cells;
    spread.last_cell = (*stmt)->column_int64(0);
  }
  return spread;
}

// An AND of many trigrams costs the index a walk through every common one;
// the rarest trigrams alone find the same cells among few candidates, which
// the value test and the recheck then cut to exactly the plan's cells.
Result<IndexNarrowing> narrow_index(WorkspaceStore& store, const std::string& expression) {
  auto terms = and_terms(expression);
  if (!terms || terms->size() < 2) return IndexNarrowing{expression, std::nullopt};
  std::vector<TermSpread> spreads;
  for (auto& term : *terms) {
    auto spread = probe_term(store, term);
    if (!spread) return std::unexpected(spread.error());
    spreads.push_back(std::move(*spread));
  }
  const auto rarest = std::min_element(spreads.begin(), spreads.end(), [](const TermSpread& a, const TermSpread& b) {
    return a.cells != b.cells ? a.cells < b.cells : a.last_cell > b.last_cell;
  });
  // Kept: every trigram that ran out as the rarest did, or else those spread
  // at least a quarter as thinly.
  auto kept = [&](const TermSpread& s) {
    if (rarest->cells < kProbeCells) return s.cells < kProbeCells;
    return s.last_cell >= rarest->last_cell / 4;
  };
  std::string narrowed;
  std::size_t count = 0;
  for (const auto& s : spreads) {
    if (!kept(s)) continue;
    if (!narrowed.empty()) narrowed += " AND ";
    narrowed += s.term;
    ++count;
  }
  if (count == spreads.size()) return IndexNarrowing{expression, std::nullopt};
  return IndexNarrowing{std::move(narrowed), expression};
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

// The parameters of the recheck in the value test.
Result<int> bind_recheck(Statement& stmt, int index, const TableSearchPlan& plan, std::string_view expression) {
  auto next = bind_text(stmt, index, plan.like_pattern);
  if (next) next = bind_text(stmt, *next, expression);
  return next;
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

// The counting statement over the index or the scan. Over the index it reads
// the record data row (and the slot's field id) of each hit; the record row
// is joined only when the filter has conditions, since a data row always
// belongs to a record of the same table.
struct HitRows {
  std::string sql;
  bool indexed = false;
  bool with_record = false;
};

HitRows hit_rows_sql(const query::ViewQuerySql& compiled, const model::FilterSpec& filter, std::size_t field_count,
                     const std::optional<IndexNarrowing>& narrowing, std::string_view select) {
  HitRows out;
  out.indexed = narrowing.has_value();
  out.with_record = !out.indexed || query::filter_needs_record_data(filter.root);
  std::string source;
  std::string clause;
  if (out.indexed) {
    source = index_cells_sql() + placeholders(field_count) + index_data_sql();
    if (out.with_record) source += std::string(kIndexRecord) + " " + compiled.join;
    clause = "local_search_cells_fts MATCH ? AND " + value_clause(kIndexValue, narrowing->recheck.has_value());
  } else {
    source = "local_records r " + std::string(query::kRecordDataJoin) +
             " JOIN json_each(d.fields) AS je ON je.key IN (" + placeholders(field_count) + ")";
    clause = value_clause(kScanValue, false);
  }
  out.sql = std::string(select) + " FROM " + source + " WHERE " + (out.with_record ? "r" : "s") +
            ".table_id = ? AND (" + compiled.where.sql + ") AND " + clause + " LIMIT ?";
  return out;
}

Result<void> bind_hit_rows(Statement& stmt, std::string_view table_id, const query::ViewQuerySql& compiled,
                           const std::vector<std::string>& field_ids, const TableSearchPlan& plan,
                           const std::optional<IndexNarrowing>& narrowing) {
  Result<int> next = 1;
  if (narrowing) next = bind_text(stmt, *next, table_id);
  if (next) next = bind_texts(stmt, *next, field_ids);
  if (next) next = bind_text(stmt, *next, table_id);
  if (next) next = bind_sql_params(stmt, *next, compiled.where.params);
  if (next && narrowing) next = bind_text(stmt, *next, narrowing->expression);
  if (next) next = bind_text(stmt, *next, plan.like_pattern);
  if (next && narrowing && narrowing->recheck) next = bind_recheck(stmt, *next, plan, *narrowing->recheck);
  if (!next) return std::unexpected(next.error());
  return stmt.bind(*next, kSearchCountCap + 1);
}

SearchHitCounts capped_counts(std::int64_t cells, std::int64_t records) {
  return SearchHitCounts{std::min(cells, kSearchCountCap), std::min(records, kSearchCountCap), cells > kSearchCountCap};
}

Result<std::optional<IndexNarrowing>> index_narrowing(WorkspaceStore& store, const TableSearchPlan& plan) {
  if (!plan.match_expression) return std::optional<IndexNarrowing>();
  auto narrowing = narrow_index(store, *plan.match_expression);
  if (!narrowing) return std::unexpected(narrowing.error());
  return std::optional<IndexNarrowing>(std::move(*narrowing));
}

Result<SearchHitCounts> run_count(WorkspaceStore& store, std::string_view table_id, const model::FilterSpec& filter,
                                  const query::ViewQuerySql& compiled, const std::vector<std::string>& field_ids,
                                  const TableSearchPlan& plan, const std::optional<IndexNarrowing>& narrowing) {
  // Distinct data rows are distinct records: a record has one data row.
  const std::string hit = narrowing ? "s.rowid" : "r.id";
  const HitRows rows = hit_rows_sql(compiled, filter, field_ids.size(), narrowing, "SELECT " + hit + " AS hit_row");
  auto stmt = store.connection().prepare("SELECT COUNT(*), COUNT(DISTINCT hit.hit_row) FROM (" + rows.sql + ") AS hit");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_hit_rows(*stmt, table_id, compiled, field_ids, plan, narrowing); !ok) {
    return std::unexpected(ok.error());
  }
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return capped_counts(stmt->column_int64(0), stmt->column_int64(1));
}

// The hits of the counting statement read one by one instead of counted:
// the data row and field id of at most 10001 cells, with their counts.
struct CollectedHits {
  SearchHitCounts counts;
  std::vector<std::pair<std::int64_t, std::string>> cells;
};

// REQUIRES: a filter without conditions and an index narrowing.
Result<CollectedHits> collect_hits(WorkspaceStore& store, std::string_view table_id, const model::FilterSpec& filter,
                                   const query::ViewQuerySql& compiled, const std::vector<std::string>& field_ids,
                                   const TableSearchPlan& plan, const std::optional<IndexNarrowing>& narrowing) {
  const HitRows rows = hit_rows_sql(compiled, filter, field_ids.size(), narrowing, "SELECT s.rowid, sl.field_id");
  auto stmt = store.connection().prepare(rows.sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_hit_rows(*stmt, table_id, compiled, field_ids, plan, narrowing); !ok) {
    return std::unexpected(ok.error());
  }
  CollectedHits out;
  std::unordered_set<std::int64_t> records;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    out.cells.emplace_back(stmt->column_int64(0), stmt->column_text(1));
    records.insert(out.cells.back().first);
  }
  out.counts = capped_counts(static_cast<std::int64_t>(out.cells.size()), static_cast<std::int64_t>(records.size()));
  return out;
}

// The collected cells as hits, their records' positions read in one
// statement.
Result<std::vector<SearchHit>> ranked_hits(WorkspaceStore& store,
                                           std::vector<std::pair<std::int64_t, std::string>> cells) {
  std::string rows = "[";
  std::unordered_set<std::int64_t> listed;
  for (const auto& c : cells) {
    if (!listed.insert(c.first).second) continue;
    if (rows.size() > 1) rows += ',';
    rows += std::to_string(c.first);
  }
  rows += ']';
  std::unordered_map<std::int64_t, std::pair<std::int64_t, std::string>> ranks;
  {
    auto stmt = store.connection().cached(kRowRanks);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = (*stmt)->bind(1, std::string_view(rows)); !ok) return std::unexpected(ok.error());
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      ranks.insert_or_assign((*stmt)->column_int64(0), std::pair{(*stmt)->column_int64(1), (*stmt)->column_text(2)});
    }
  }
  std::vector<SearchHit> hits;
  hits.reserve(cells.size());
  for (auto& [data_row, field_id] : cells) {
    auto rank = ranks.find(data_row);
    if (rank == ranks.end()) continue;
    hits.push_back(SearchHit{rank->second.first, rank->second.second, std::move(field_id)});
  }
  return hits;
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
  auto narrowing = index_narrowing(store, plan);
  if (!narrowing) return std::unexpected(narrowing.error());
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto compiled = query::compile_view_query_sql(filter.root, plan.table_fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  return run_count(store, table_id, filter, *compiled, field_ids, plan, *narrowing);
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
  auto counting = query::compile_view_query_sql(filter.root, plan->table_fields, *context);
  if (!counting) return std::unexpected(counting.error());
  auto compiled = query::compile_record_query_sql(filter.root, sort.keys, plan->table_fields, *context);
  if (!compiled) return std::unexpected(compiled.error());
  auto by_position = ranks_are_positions(store, table_id, filter, *compiled);
  if (!by_position) return std::unexpected(by_position.error());
  auto narrowing = index_narrowing(store, *plan);
  if (!narrowing) return std::unexpected(narrowing.error());

  auto finish = [&](std::vector<SearchHit> hits, const SearchHitCounts& counts) {
    auto field_rank = [&](const std::string& id) {
      return std::find(field_ids.begin(), field_ids.end(), id) - field_ids.begin();
    };
    std::stable_sort(hits.begin(), hits.end(), [&](const SearchHit& a, const SearchHit& b) {
      if (a.query_position != b.query_position) return a.query_position < b.query_position;
      return field_rank(a.field_id) < field_rank(b.field_id);
    });
    TableSearchResult result;
    result.hits = std::move(hits);
    result.record_matches = counts.record_matches;
    result.cell_hits = counts.cell_hits;
    result.more_than_limit = counts.cell_hits > plan->limit;
    result.hits_capped = counts.hits_capped;
    return result;
  };

  // When ranks are stored positions, the counting statement over the index
  // already reads every hit (unless there are too many), so the page is cut
  // from them instead of running the index a second time.
  SearchHitCounts counts;
  if (*narrowing && *by_position) {
    auto collected = collect_hits(store, table_id, filter, *counting, field_ids, *plan, *narrowing);
    if (!collected) return std::unexpected(collected.error());
    counts = collected->counts;
    if (!counts.hits_capped) {
      auto hits = ranked_hits(store, std::move(collected->cells));
      if (!hits) return std::unexpected(hits.error());
      return finish(page_of_hits(std::move(*hits), cursor, plan->limit), counts);
    }
  } else {
    auto counted = run_count(store, table_id, filter, *counting, field_ids, *plan, *narrowing);
    if (!counted) return std::unexpected(counted.error());
    counts = *counted;
  }

  const std::string position =
      *by_position ? "r.position" : "ROW_NUMBER() OVER (ORDER BY " + compiled->order_by + ") - 1";
  const bool scan = !*narrowing || (*by_position && counts.hits_capped);
  const bool recheck = !scan && (*narrowing)->recheck.has_value();

  std::string sql = "WITH ranked AS (SELECT " + position + " AS query_position, r.id AS record_id";
  if (scan) {
    sql += ", d.fields AS fields FROM local_records r " + std::string(query::kRecordDataJoin);
  } else {
    sql += " FROM local_records r " + compiled->join;
  }
  sql += " WHERE r.table_id = ? AND (" + compiled->where + ")) SELECT ranked.query_position, ranked.record_id, ";
  if (scan) {
    sql += "je.key AS field_id FROM ranked JOIN json_each(ranked.fields) AS je ON je.key IN (" +
           placeholders(field_ids.size()) + ") WHERE " + value_clause(kScanValue, false);
  } else {
    sql += "sl.field_id AS field_id FROM " + index_cells_sql() + placeholders(field_ids.size()) + index_data_sql() +
           " CROSS JOIN ranked ON ranked.record_id = s.record_id WHERE " + "local_search_cells_fts MATCH ? AND " +
           value_clause(kIndexValue, recheck);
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
  if (next && !scan) next = bind_text(*stmt, *next, (*narrowing)->expression);
  if (next) next = bind_text(*stmt, *next, plan->like_pattern);
  if (next && recheck) next = bind_recheck(*stmt, *next, *plan, *(*narrowing)->recheck);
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
  return finish(std::move(hits), counts);
}

}  // namespace korvell::storage::search
