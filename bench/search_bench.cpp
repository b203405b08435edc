// Full-text search of a 1,000,000-row table with five text fields, beside a
// bare FTS5 trigram MATCH over the same cell texts in the same connection:
// the first page (100 hits in record order) of a selective query and of a
// common one. Also a filtered record count, cold and from the count memo.
// The table is generated once per process in memory (KORVELL_BENCH_ROWS
// overrides the row count). At the end the ratio of search to bare MATCH is
// printed for each query, against the bare first page and against a bare
// read of as many hits as the search counts.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "storage/database/workspace_opener.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/field_type_json.hpp"
#include "storage/tables/reads/count_cache.hpp"
#include "storage/tables/reads/filtered_count.hpp"
#include "storage/tables/search/search_cells.hpp"
#include "storage/tables/search/search_upkeep.hpp"
#include "storage/tables/search/table_search.hpp"

namespace {

using namespace korvell;
using namespace korvell::storage;

const std::vector<std::string> kFields = {"f_name", "f_company", "f_city", "f_email", "f_note"};
constexpr std::int64_t kPage = 100;

struct Query {
  std::string text;
};
const Query kSelective{"Company 4242"};
const Query kCommon{"berlin"};

void check(const Result<void>& r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error().message());
}

std::int64_t rows() {
  const char* env = std::getenv("KORVELL_BENCH_ROWS");
  return env != nullptr ? std::atoll(env) : 1'000'000;
}

struct BenchTable {
  std::optional<WorkspaceStore> store;
  std::vector<FieldDef> fields;
};

BenchTable& table() {
  static BenchTable* t = [] {
    auto* b = new BenchTable;
    auto store = open_in_memory_workspace_store();
    if (!store) throw std::runtime_error("store");
    b->store.emplace(std::move(*store));
    Connection& c = b->store->connection();
    const std::string n = std::to_string(rows());
    check(c.exec("BEGIN"), "begin");
    check(c.exec("INSERT INTO local_tables (id, workspace_id, name, created_at_utc_ms, updated_at_utc_ms) "
                 "VALUES ('people', '" +
                 b->store->workspace_id() + "', 'People', 0, 0)"),
          "table");
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      b->fields.push_back(FieldDef{kFields[i], kFields[i], kFields[i], model::FieldType::Text{}});
      const auto type = json_forms::serialize_field_type(model::FieldType::Text{});
      check(c.exec(fmt::format("INSERT INTO local_fields (id, table_id, key, label, field_type_json, position, "
                               "created_at_utc_ms, updated_at_utc_ms) VALUES ('{0}', 'people', '{0}', '{0}', '{1}', "
                               "{2}, 0, 0)",
                               kFields[i], *type, i)),
            "field");
    }
    check(c.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
                 " - 1) INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                 "SELECT 'rec_' || i, 'people', i, 0, 0 FROM n; "
                 "INSERT INTO local_table_stats (table_id, record_count, next_position, updated_at_utc_ms) "
                 "VALUES ('people', " +
                 n + ", " + n + ", 0);"),
          "records");
    // Values are written with the marker held, then indexed column by column
    // with the same set-based statements the cell writes use.
    check(c.exec("INSERT INTO local_search_write_owner (id) VALUES (1)"), "owner");
    check(
        c.exec("INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
               "SELECT id, 'people', jsonb_object("
               "'f_name', 'Person ' || position, "
               "'f_company', 'Company ' || (position % 5000), "
               "'f_city', CASE position % 7 WHEN 0 THEN 'Berlin' WHEN 1 THEN 'Paris' WHEN 2 THEN 'Oslo' "
               "WHEN 3 THEN 'Lisbon' WHEN 4 THEN 'Madrid' WHEN 5 THEN 'Vienna' ELSE 'Prague' END, "
               "'f_email', 'user' || position || '@example.com', "
               "'f_note', 'Met at event ' || (position % 977) || ', follow up in ' || (position % 12) || ' weeks'), 0 "
               "FROM local_records WHERE table_id = 'people'"),
        "values");
    check(c.exec("DELETE FROM local_search_write_owner"), "owner");
    std::vector<std::pair<std::string, std::string>> slots;
    for (const auto& f : kFields) slots.emplace_back("people", f);
    check(search::assign_search_slots(*b->store, slots), "slots");
    for (const auto& f : kFields) {
      check(search::sync_search_cells(*b->store, search::column_scope("people", f), search::SyncMode::Add), "index");
    }
    check(c.exec("INSERT INTO local_search_cells_fts (local_search_cells_fts) VALUES ('optimize')"), "optimize");
    // The bare index: the same cell texts under the same ids.
    check(c.exec("CREATE VIRTUAL TABLE bare_cells USING fts5(v, tokenize='trigram', detail=none)"), "bare");
    check(c.exec("INSERT INTO bare_cells (rowid, v) SELECT d.rowid * 1024 + s.slot, CAST(d.fields ->> s.path AS TEXT) "
                 "FROM local_record_data d JOIN local_search_field_slots s ON s.table_id = d.table_id"),
          "bare rows");
    check(c.exec("INSERT INTO bare_cells (bare_cells) VALUES ('optimize')"), "bare optimize");
    check(c.exec("COMMIT"), "commit");
    return b;
  }();
  return *t;
}

void search_first_page(benchmark::State& state, const Query& q) {
  auto& t = table();
  for (auto _ : state) {
    auto r = search::search_table_records(*t.store, "people", {}, {}, kFields, q.text, kPage, std::nullopt);
    if (!r || r->hits.empty()) {
      state.SkipWithError("search failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

// The bare MATCH takes the same trigram expression the search builds (a
// detail=none index answers no phrase queries) and confirms nothing. With
// `counted` it reads up to 10,001 hits, as the search must to count them.
void bare_match(benchmark::State& state, const Query& q, bool counted) {
  auto& t = table();
  auto match = search::build_search_match(*t.store, q.text);
  const auto* expression = match ? std::get_if<std::string>(&*match) : nullptr;
  if (expression == nullptr) throw std::runtime_error("no match expression");
  auto stmt =
      t.store->connection().prepare("SELECT rowid FROM bare_cells WHERE bare_cells MATCH ?1 ORDER BY rowid LIMIT ?2");
  if (!stmt) throw std::runtime_error("bare prepare");
  for (auto _ : state) {
    stmt->reset();
    (void)stmt->bind(1, std::string_view(*expression));
    (void)stmt->bind(2, counted ? search::kSearchCountCap + 1 : kPage);
    std::int64_t n = 0;
    for (auto row = stmt->step(); row && *row; row = stmt->step()) ++n;
    if (n == 0) {
      state.SkipWithError("bare match found nothing");
      break;
    }
    benchmark::DoNotOptimize(n);
  }
}

void bare_match_first_page(benchmark::State& state, const Query& q) { bare_match(state, q, false); }
void bare_match_counted(benchmark::State& state, const Query& q) { bare_match(state, q, true); }

model::FilterGroup berlin_filter() {
  model::FilterGroup g;
  g.items.push_back({"f_city", model::FilterOperator::Is, model::FilterValue::Text{"Berlin"}, std::nullopt});
  return g;
}

void count_cold(benchmark::State& state) {
  auto& t = table();
  const auto filter = berlin_filter();
  for (auto _ : state) benchmark::DoNotOptimize(count_filtered_records(*t.store, "people", filter, t.fields));
}

void count_cached(benchmark::State& state) {
  auto& t = table();
  const auto filter = berlin_filter();
  (void)cached_filtered_count(*t.store, "people", filter, t.fields);
  for (auto _ : state) benchmark::DoNotOptimize(cached_filtered_count(*t.store, "people", filter, t.fields));
}

BENCHMARK_CAPTURE(search_first_page, selective, kSelective)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare_match_first_page, selective, kSelective)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare_match_counted, selective, kSelective)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search_first_page, common, kCommon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare_match_first_page, common, kCommon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bare_match_counted, common, kCommon)->Unit(benchmark::kMillisecond);
BENCHMARK(count_cold)->Unit(benchmark::kMillisecond);
BENCHMARK(count_cached)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Iteration) seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (std::string q : {"selective", "common"}) {
      const double* s = time_of("search_first_page/" + q);
      const double* b = time_of("bare_match_first_page/" + q);
      const double* c = time_of("bare_match_counted/" + q);
      if (s == nullptr) continue;
      if (b != nullptr && *b > 0) {
        fmt::print("{}: search first page {:.3f} ms, bare MATCH first page {:.3f} ms, ratio {:.2f}x\n", q, *s, *b,
                   *s / *b);
      }
      if (c != nullptr && *c > 0) {
        fmt::print("{}: bare MATCH of up to 10,001 hits (as many as the search counts) {:.3f} ms, ratio {:.2f}x\n", q,
                   *c, *s / *c);
      }
    }
    const double* cold = time_of("count_cold");
    const double* cached = time_of("count_cached");
    if (cold != nullptr && cached != nullptr) {
      fmt::print("filtered count cold: {:.3f} ms, from the memo: {:.3f} us\n", *cold, *cached);
    }
  }

 private:
  const double* time_of(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? nullptr : &it->second;
  }

  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  table();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
