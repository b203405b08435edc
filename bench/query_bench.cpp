// Record reads over a 1,000,000-row table in an encrypted workspace, each
// beside the hand-written SQL that does the same work: windows in stored
// order at the start, middle and end, the first and a deep page of a view
// filtered on a text field and sorted on a number field, and the grouped
// aggregate of a chart block. After the runs every figure is printed beside
// its hand-written one with their ratio, marked when above 50 ms. The table
// is generated once per process in a temporary folder; with
// KORVELL_QUERY_BENCH_DB set, the database at that path is generated on the
// first run and kept for the next ones.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/reads/interface_aggregate.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/record_window.hpp"
#include "storage/tables/table_creation.hpp"

namespace {

using namespace korvell;
using namespace korvell::storage;

constexpr std::int64_t kRows = 1'000'000;
constexpr std::uint32_t kPage = 100;
const std::vector<std::string> kCategories = {"alpha", "beta", "gamma", "delta"};

struct BenchTable {
  std::filesystem::path folder;  // removed at exit; empty for a kept database
  std::optional<WorkspaceStore> store;
  std::string table_id;
  std::vector<FieldDef> fields;
  std::string deep_cursor;  // after 10,000 rows of the filtered view
  double deep_amount = 0;
  std::int64_t deep_position = 0;
  std::string deep_id;

  ~BenchTable() {
    store.reset();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

model::FilterSpec category_filter() {
  model::FilterSpec spec;
  spec.root.items.push_back({"category", model::FilterOperator::Is, model::FilterValue::Text{"beta"}, std::nullopt});
  return spec;
}
model::SortSpec amount_sort() { return model::SortSpec{{{"amount", model::SortDirection::Desc, std::nullopt}}}; }

// The cursor after the first 10,000 rows of the filtered, sorted view.
void find_deep_cursor(BenchTable& t) {
  auto page = query_table_records(*t.store, t.table_id, category_filter(), amount_sort(), 10,
                                  RecordPage{RecordPage::At{9990}}, std::nullopt, t.fields);
  check(page.has_value() && page->next_cursor.has_value(), "deep cursor");
  t.deep_cursor = *page->next_cursor;
  const auto& last = page->records.back().record;
  t.deep_amount = last.fields.at("amount").as_number();
  t.deep_id = last.id;
  auto position = query_int(t.store->connection(), "SELECT position FROM local_records WHERE id = ?1", last.id);
  check(position.has_value(), "deep position");
  t.deep_position = *position;
}

BenchTable& table() {
  static std::unique_ptr<BenchTable> shared = [] {
    auto t = std::make_unique<BenchTable>();
    std::filesystem::path db_path;
    if (const char* kept = std::getenv("KORVELL_QUERY_BENCH_DB"); kept != nullptr && *kept != '\0') {
      db_path = kept;
    } else {
      std::string pattern = (std::filesystem::temp_directory_path() / "korvell-query-bench-XXXXXX").string();
      check(mkdtemp(pattern.data()) != nullptr, "temp folder");
      t->folder = pattern;
      db_path = t->folder / "bench.db";
    }
    DatabaseKey key;
    for (std::size_t i = 0; i < key.bytes().size(); ++i) key.bytes()[i] = static_cast<std::uint8_t>(31 + i);
    auto opened = open_workspace_database(db_path, key);
    check(opened.has_value(), "open workspace");
    t->store.emplace(std::move(*opened));
    WorkspaceStore& store = *t->store;
    auto& c = store.connection();
    if (auto existing = query_optional_string(c, "SELECT id FROM local_tables WHERE name = 'Bench'");
        existing && *existing) {
      t->table_id = **existing;
      auto fields = load_table_fields(store, t->table_id);
      check(fields.has_value(), "load fields");
      t->fields = std::move(*fields);
      find_deep_cursor(*t);
      return t;
    }

    auto plan = plan_new_table(store, std::string("Bench"));
    check(plan.has_value(), "plan table");
    plan->fields.push_back(*make_field_def("category", "category", "Category", model::FieldType::Text{}));
    plan->fields.push_back(*make_field_def("amount", "amount", "Amount", model::FieldType::Number{}));
    CommitScope scope;
    scope.table_ids = {plan->id};
    auto commit = prepare_change(
        store, ChangeSpec{"Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
    check(commit.has_value(), "commit");
    check(create_table(store, store.workspace_id(), *plan, *commit).has_value(), "create table");
    t->table_id = plan->id;
    t->fields = plan->fields;

    check(c.exec("BEGIN IMMEDIATE").has_value(), "begin");
    check(c.exec("INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)").has_value(), "owner");
    auto rec = c.prepare(
        "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) VALUES (?1, ?2, ?3, 0, 0)");
    auto data = c.prepare(
        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) VALUES (?1, ?2, jsonb(?3), 0)");
    check(rec.has_value() && data.has_value(), "prepare inserts");
    std::uint64_t seed = 88172645463325252ULL;
    for (std::int64_t i = 0; i < kRows; ++i) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      const std::string id = fmt::format("rec{:07}", i);
      const std::string doc = fmt::format(R"({{"category":"{}","amount":{}}})", kCategories[seed % 4],
                                          static_cast<double>(seed % 1'000'000) / 100.0);
      rec->reset();
      check(rec->bind(1, std::string_view(id)) && rec->bind(2, std::string_view(t->table_id)) && rec->bind(3, i),
            "bind record");
      check(rec->run().has_value(), "insert record");
      data->reset();
      check(data->bind(1, std::string_view(id)) && data->bind(2, std::string_view(t->table_id)) &&
                data->bind(3, std::string_view(doc)),
            "bind data");
      check(data->run().has_value(), "insert data");
    }
    check(c.exec("DELETE FROM local_search_write_owner").has_value(), "owner release");
    check(c.exec("COMMIT").has_value(), "commit rows");
    check(c.exec("ANALYZE").has_value(), "analyze");
    find_deep_cursor(*t);
    return t;
  }();
  return *shared;
}

void BM_WindowAtPosition(benchmark::State& state) {
  auto& t = table();
  for (auto _ : state) {
    auto page = read_records_window(*t.store, t.table_id, kPage, RecordPage{RecordPage::At{state.range(0)}},
                                    std::nullopt, t.fields);
    if (!page || page->records.size() != kPage) state.SkipWithError("window failed");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_WindowAtPosition)->Arg(0)->Arg(500'000)->Arg(999'900)->Unit(benchmark::kMillisecond);

// Hand-written: the same 101 rows with their whole documents, by the position index.
void BM_HandWindowAtPosition(benchmark::State& state) {
  auto& t = table();
  auto& c = t.store->connection();
  // Prepared once, as code written by hand would keep it.
  auto stmt = c.prepare(
      "SELECT r.position, r.id, json(d.fields) FROM local_records r "
      "LEFT JOIN local_record_data d ON d.record_id = r.id WHERE r.table_id = ?1 AND r.position >= ?2 "
      "ORDER BY r.position, r.id LIMIT ?3");
  check(stmt.has_value(), "prepare hand window");
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, std::string_view(t.table_id));
    stmt->bind(2, std::int64_t{state.range(0)});
    stmt->bind(3, std::int64_t{kPage + 1});
    std::size_t n = 0;
    while (*stmt->step()) {
      benchmark::DoNotOptimize(stmt->column_text(2));
      ++n;
    }
    if (n < kPage) state.SkipWithError("hand window failed");
  }
}
BENCHMARK(BM_HandWindowAtPosition)->Arg(0)->Arg(500'000)->Arg(999'900)->Unit(benchmark::kMillisecond);

void BM_FilteredSortedPage(benchmark::State& state) {
  auto& t = table();
  const bool deep = state.range(0) != 0;
  const RecordPage page = deep ? RecordPage{RecordPage::After{t.deep_cursor}} : RecordPage{RecordPage::First{}};
  for (auto _ : state) {
    auto result = query_table_records(*t.store, t.table_id, category_filter(), amount_sort(), kPage, page, std::nullopt,
                                      t.fields);
    if (!result || result->records.size() != kPage) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_FilteredSortedPage)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Hand-written keyset over the same view: nulls last, amount descending, then table order.
void BM_HandFilteredSortedPage(benchmark::State& state) {
  auto& t = table();
  auto& c = t.store->connection();
  const bool deep = state.range(0) != 0;
  const std::string keyset =
      deep ? " AND (d.fields ->> '$.amount' < ?3 OR (d.fields ->> '$.amount' = ?3 AND (r.position, r.id) > (?4, ?5)))"
           : "";
  const std::string sql =
      "SELECT r.id, d.fields ->> '$.category', d.fields ->> '$.amount' FROM local_records r "
      "JOIN local_record_data d ON d.record_id = r.id WHERE r.table_id = ?1 AND d.fields ->> '$.category' = 'beta'" +
      keyset + " ORDER BY d.fields ->> '$.amount' DESC, r.position, r.id LIMIT ?2";
  auto stmt = c.prepare(sql);
  check(stmt.has_value(), "prepare hand query");
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, std::string_view(t.table_id));
    stmt->bind(2, std::int64_t{kPage + 1});
    if (deep) {
      sqlite3_bind_double(stmt->handle(), 3, t.deep_amount);
      stmt->bind(4, t.deep_position);
      stmt->bind(5, std::string_view(t.deep_id));
    }
    std::size_t n = 0;
    while (*stmt->step()) {
      benchmark::DoNotOptimize(stmt->column_text(1));
      ++n;
    }
    if (n != kPage + 1) state.SkipWithError("hand query failed");
  }
}
BENCHMARK(BM_HandFilteredSortedPage)->ArgName("deep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A chart block: record count and average amount per category.
contract::AggregateSpec chart_spec(const std::string& table_id) {
  contract::AggregateSpec spec;
  spec.source.table_id = table_id;
  spec.group_by = contract::GroupBy{"category", std::nullopt, std::nullopt, false};
  spec.metrics = {{contract::MetricOperation::Count, std::nullopt, std::nullopt, "Deals", std::nullopt},
                  {contract::MetricOperation::Average, "amount", std::nullopt, "Average", std::nullopt}};
  spec.limit = 10;
  return spec;
}

void BM_ChartAggregate(benchmark::State& state) {
  auto& t = table();
  const auto spec = chart_spec(t.table_id);
  for (auto _ : state) {
    auto result = run_interface_aggregate(*t.store, spec);
    if (!result || result->rows.size() != kCategories.size()) state.SkipWithError("aggregate failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ChartAggregate)->Unit(benchmark::kMillisecond);

void BM_HandChartAggregate(benchmark::State& state) {
  auto& t = table();
  auto& c = t.store->connection();
  auto stmt = c.prepare(
      "SELECT d.fields ->> '$.category' AS k, COUNT(*), AVG(d.fields ->> '$.amount') FROM local_records r "
      "LEFT JOIN local_record_data d ON d.record_id = r.id WHERE r.table_id = ?1 GROUP BY k ORDER BY k");
  check(stmt.has_value(), "prepare hand aggregate");
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, std::string_view(t.table_id));
    std::size_t n = 0;
    while (*stmt->step()) ++n;
    if (n != kCategories.size()) state.SkipWithError("hand aggregate failed");
  }
}
BENCHMARK(BM_HandChartAggregate)->Unit(benchmark::kMillisecond);

// Keeps every run's time, so that the figures can be set beside their
// hand-written counterparts once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    struct Pair {
      std::string ours;
      std::string hand;
    };
    const std::vector<Pair> pairs = {
        {"BM_WindowAtPosition/0", "BM_HandWindowAtPosition/0"},
        {"BM_WindowAtPosition/500000", "BM_HandWindowAtPosition/500000"},
        {"BM_WindowAtPosition/999900", "BM_HandWindowAtPosition/999900"},
        {"BM_FilteredSortedPage/deep:0", "BM_HandFilteredSortedPage/deep:0"},
        {"BM_FilteredSortedPage/deep:1", "BM_HandFilteredSortedPage/deep:1"},
        {"BM_ChartAggregate", "BM_HandChartAggregate"},
    };
    fmt::print("\n{:<32} {:>12} {:>12} {:>8}\n", "read", "ours (ms)", "hand (ms)", "ratio");
    for (const auto& p : pairs) {
      auto ours = times_.find(p.ours);
      auto hand = times_.find(p.hand);
      if (ours == times_.end() || hand == times_.end()) continue;
      fmt::print("{:<32} {:>12.3f} {:>12.3f} {:>7.2f}x{}\n", p.ours, ours->second, hand->second,
                 ours->second / hand->second, ours->second > 50.0 ? "  (above 50 ms)" : "");
    }
  }

 private:
  std::map<std::string, double> times_;  // milliseconds, as every benchmark here reports
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
