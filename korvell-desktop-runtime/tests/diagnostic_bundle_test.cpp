#include <gtest/gtest.h>

#include <fstream>

#include "desktop_runtime/agents/adapter_install_dirs.hpp"
#include "desktop_runtime/crash_reporting/crash_records.hpp"
#include "desktop_runtime/diagnostics/diagnostic_bundle.hpp"
#include "desktop_runtime/diagnostics/shareable_text.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/database/workspace_opener.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Value;

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(BundleValues, OnlyShortTokensAreCopied) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"en_US.UTF-8", 32, "en_US.UTF-8"},
      {"  1.2.3+build\n", 32, "1.2.3+build"},
      {"\xc2\xa0x@y:z/w\xe3\x80\x80", 32, "x@y:z/w"},  // Unicode white space is trimmed
      {"en US", 32, std::nullopt},
      {std::string(33, 'a'), 32, std::nullopt},
      {std::string(32, 'a'), 32, std::string(32, 'a')},
      {"", 32, std::nullopt},
      {"caf\xc3\xa9", 32, std::nullopt},
      {"a\"b", 32, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_bundle_value(c.text, c.limit), c.kept) << c.text;
}

TEST(BundleValues, OnlyTheApplicationsOwnLogLinesAreShared) {
  const std::string head = "1700000000000 [korvell-update] ";
  struct Case {
    std::string line;
    bool shared;
  };
  const Case cases[] = {
      {head + "check failed: stage=download code=\"x\" (retry) a+b? {k=v}, ok", true},
      {head + std::string(40, 'a'), true},
      {head + std::string(41, 'a'), false},
      {head + "Capital", false},
      {head + "a/b", false},
      {head + "user@host", false},
      {head + "caf\xc3\xa9", false},
      {"17x [korvell-a] x", false},
      {" [korvell-a] text", false},
      {"17 [korvel", false},
      {"17 [other] things", false},
      {"1700000000000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_shareable_log_line(c.line), c.shared) << c.line;
  std::string exact = head;
  while (exact.size() < 400) exact += "a ";
  exact.resize(400);
  EXPECT_TRUE(is_shareable_log_line(exact));
  EXPECT_FALSE(is_shareable_log_line(exact + "a"));
}

TEST(FileTail, StartsAtALineWhenItCutsTheFile) {
  testing::TempFolder temp;
  struct Case {
    std::string content;
    std::size_t n;
    std::string tail;
  };
  const Case cases[] = {
      {"one\ntwo\n", 100, "one\ntwo\n"},
      {"one\ntwo\nthree\n", 9, "three\n"},  // "o\nthree\n" loses its partial line
      {"one\ntwo\nthree\n", 5, ""},         // no line break left after the cut
      {"one\ntwo\n", 0, ""},
      {"a\xff\nb\n", 100, "a\xef\xbf\xbd\nb\n"},
  };
  for (const auto& c : cases) {
    write_file(temp.path() / "f", c.content);
    EXPECT_EQ(read_file_tail(temp.path() / "f", c.n), c.tail) << c.content;
  }
  EXPECT_EQ(read_file_tail(temp.path() / "missing", 10), "");
}

struct BundleFixture {
  testing::TempFolder temp;
  DiagnosticSources sources;
  BundleFixture() {
    sources.version = "2.3.4";
    sources.commit = std::string(40, 'f');
    sources.data_dir = temp.path() / "data";
    sources.log_folder = temp.path() / "logs";
    sources.runtime_install_id = "0123456789abcdef";
    sources.environment = platform::system::Environment::fixed({{"LANG", "en_US.UTF-8"}});
    sources.wall = [] { return model::ClockReading{false, 1'000, 0}; };
  }
  Value collect_json(storage::WorkspaceStore* store = nullptr) const {
    auto value = platform::json::parse(diagnostic_bundle_json(collect_diagnostic_bundle(sources, store)));
    EXPECT_TRUE(value);
    return value ? *value : Value();
  }
};

TEST(DiagnosticBundle, WithoutAWorkspace) {
  BundleFixture f;
  write_file(*f.sources.data_dir / kLastCrashFile,
             crash_record_text({"2.3.3", "linux", "SIGSEGV@korvell+0x1a2b", 1'700'000'000}));
  write_file(node_runtime_dir(*f.sources.data_dir) / kAdapterSumsFile, "");
  write_file(agent_runtime_dir(*f.sources.data_dir, "0123456789abcdef") / kAdapterSumsFile, "");
  auto text = diagnostic_bundle_json(collect_diagnostic_bundle(f.sources, nullptr));
  EXPECT_EQ(text, R"({
  "format": 3,
  "app": {
    "version": "2.3.4",
    "commit": "ffffffffffffffffffffffffffffffffffffffff"
  },
  "platform": {
    "os": "linux",
    "arch": "x86_64",
    "locale": "en_US.UTF-8"
  },
  "edition": "none",
  "storage": null,
  "last_crash": {
    "release": "2.3.3",
    "location": "SIGSEGV@korvell+0x1a2b",
    "unix_time": 1700000000
  },
  "agents": [
    {
      "name": "node",
      "pin": "24.22.1",
      "installed": true
    },
    {
      "name": "pnpm",
      "pin": "11.28.8",
      "installed": false
    },
    {
      "name": "claude-and-codex-runtime",
      "pin": "0123456789abcdef",
      "installed": true
    },
    {
      "name": "cursor",
      "pin": "2026.10.01-14929f9",
      "installed": false
    }
  ],
  "log_tail": []
})");
}

TEST(DiagnosticBundle, UnfitValuesAndMissingSources) {
  struct Case {
    const char* name;
    std::function<void(BundleFixture&)> change;
    std::function<void(const Value&)> check;
  };
  const Case cases[] = {
      {"unfit version and commit",
       [](BundleFixture& f) {
         f.sources.version = "2.3 beta";
         f.sources.commit = "a b";
       },
       [](const Value& b) {
         EXPECT_EQ(b.get("app")->get("version")->as_string(), "");
         EXPECT_TRUE(b.get("app")->get("commit")->is_null());
       }},
      {"LANG with a space",
       [](BundleFixture& f) {
         f.sources.environment = platform::system::Environment::fixed({{"LANG", "en US"}});
       },
       [](const Value& b) { EXPECT_TRUE(b.get("platform")->get("locale")->is_null()); }},
      {"LANG of 33 bytes",
       [](BundleFixture& f) {
         f.sources.environment = platform::system::Environment::fixed({{"LANG", std::string(33, 'a')}});
       },
       [](const Value& b) { EXPECT_TRUE(b.get("platform")->get("locale")->is_null()); }},
      {"no data folder", [](BundleFixture& f) { f.sources.data_dir.reset(); },
       [](const Value& b) {
         EXPECT_TRUE(b.get("last_crash")->is_null());
         EXPECT_TRUE(b.get("agents")->as_array().empty());
       }},
      {"crash location of 161 bytes",
       [](BundleFixture& f) {
         write_file(*f.sources.data_dir / kLastCrashFile, crash_record_text({"1", "linux", std::string(161, 'a'), 1}));
       },
       [](const Value& b) { EXPECT_TRUE(b.get("last_crash")->is_null()); }},
      {"crash file of 4097 bytes",
       [](BundleFixture& f) {
         std::string text = crash_record_text({"1", "linux", "x", 1});
         write_file(*f.sources.data_dir / kLastCrashFile, text + std::string(4097 - text.size(), ' '));
       },
       [](const Value& b) { EXPECT_TRUE(b.get("last_crash")->is_null()); }},
      {"crash record as an array",
       [](BundleFixture& f) { write_file(*f.sources.data_dir / kLastCrashFile, R"(["1.0","linux","terminate",5])"); },
       [](const Value& b) { EXPECT_EQ(b.get("last_crash")->get("location")->as_string(), "terminate"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BundleFixture f;
    c.change(f);
    c.check(f.collect_json());
  }
}

storage::WorkspaceStore memory_store() {
  auto store = storage::open_in_memory_workspace_store();
  if (!store) throw std::runtime_error("in-memory store did not open");
  return std::move(*store);
}

void exec(storage::WorkspaceStore& store, const std::string& sql) {
  auto done = store.connection().exec(sql);
  ASSERT_TRUE(done) << sql << ": " << store.connection().last_error_message();
}

TEST(DiagnosticBundle, StorageStateOfTheOpenWorkspace) {
  BundleFixture f;
  auto store = memory_store();
  const std::string ws = store.workspace_id();
  // Statuses a newer schema might hold, written past the checks on purpose.
  exec(store,
       "PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON;"
       "DROP TRIGGER IF EXISTS run_job_queue_tenant_guard_insert;");
  int n = 0;
  for (const std::string& status :
       std::vector<std::string>{"running", "running", "needs_review", "Running", "running2", std::string(33, 'a')}) {
    const std::string id = std::to_string(++n);
    exec(store,
         "INSERT INTO run_job_queue (run_id, workspace_id, table_id, field_id, request_fingerprint, "
         "snapshot_fingerprint, run_mode, force, total_items, status, created_at_utc_ms, updated_at_utc_ms) "
         "VALUES ('r" +
             id + "', '" + ws + "', 't', 'f" + id + "', 'a', 'b', 'all', 0, 1, '" + status + "', 1, 1)");
  }
  exec(store,
       "INSERT INTO run_job_queue (run_id, workspace_id, table_id, field_id, request_fingerprint, "
       "snapshot_fingerprint, run_mode, force, total_items, status, created_at_utc_ms, updated_at_utc_ms) "
       "VALUES ('other', 'another_ws', 't', 'f', 'a', 'b', 'all', 0, 1, 'planned', 1, 1)");
  exec(store,
       "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, created_at_utc_ms, push_state) "
       "VALUES ('o1', '" +
           ws + "', 'k1', '[1]', 400, 'pending'), ('o2', '" + ws + "', 'k2', '{}', 2000000, 'inflight'), ('o3', '" +
           ws + "', 'k3', '{}', 1, 'acked')");

  // A workspace without a sync state row is local, without conflicts.
  auto bundle = collect_diagnostic_bundle(f.sources, &store);
  EXPECT_EQ(bundle.edition, "local");
  ASSERT_TRUE(bundle.storage);
  EXPECT_EQ(bundle.storage->schema_version, *storage::latest_schema_version());
  EXPECT_EQ(bundle.storage->target_schema_version, *storage::latest_schema_version());
  EXPECT_EQ(bundle.storage->enrichment_runs,
            (std::map<std::string, std::int64_t>{{"needs_review", 1}, {"running", 2}}));
  EXPECT_EQ(bundle.storage->sync_outbox,
            (std::map<std::string, std::int64_t>{{"acked", 1},
                                                 {"failed", 0},
                                                 {"failed_bytes", 0},
                                                 {"inflight", 1},
                                                 {"inflight_bytes", 2},
                                                 {"oldest_unacked_age_ms", 1'000'000 - 400},
                                                 {"pending", 1},
                                                 {"pending_bytes", 3},
                                                 {"quarantined", 0}}));

  // A cloud-bound workspace reports its conflicts; an oldest time in the
  // future gives age 0.
  exec(store, "INSERT INTO sync_workspace_state (workspace_id, data_mode, pending_conflicts) VALUES ('" + ws +
                  "', 'cloud_primary', 3); UPDATE sync_outbox SET created_at_utc_ms = 5000000 WHERE id = 'o1'");
  bundle = collect_diagnostic_bundle(f.sources, &store);
  EXPECT_EQ(bundle.edition, "cloud");
  EXPECT_EQ(bundle.storage->sync_outbox["pending_conflicts"], 3);
  EXPECT_EQ(bundle.storage->sync_outbox["oldest_unacked_age_ms"], 0);
  exec(store, "UPDATE sync_workspace_state SET data_mode = 'local_only'");
  bundle = collect_diagnostic_bundle(f.sources, &store);
  EXPECT_EQ(bundle.edition, "local");
  EXPECT_FALSE(bundle.storage->sync_outbox.contains("pending_conflicts"));

  // A clock before the epoch: the storage facts cannot be stated.
  f.sources.wall = [] { return model::ClockReading{true, 5, 0}; };
  EXPECT_FALSE(collect_diagnostic_bundle(f.sources, &store).storage);
  // Only acknowledged operations: no oldest age.
  exec(store, "UPDATE sync_outbox SET push_state = 'acked'");
  bundle = collect_diagnostic_bundle(f.sources, &store);
  ASSERT_TRUE(bundle.storage);
  EXPECT_FALSE(bundle.storage->sync_outbox.contains("oldest_unacked_age_ms"));
}

std::string log_line(std::uint64_t ms, const std::string& text) { return std::to_string(ms) + " " + text + "\n"; }

TEST(DiagnosticBundle, LogTailNewestLinesWithinTheBudget) {
  BundleFixture f;
  const auto log = *f.sources.log_folder / kEventLogName;
  const auto rotated = *f.sources.log_folder / "korvell.log.1";
  write_file(rotated, log_line(1, "[korvell-a] old one") + log_line(2, "[korvell-a] old two"));
  write_file(log, log_line(3, "[korvell-a] new one") + log_line(4, "[korvell-a] Secret Name") +
                      log_line(5, "[korvell-a] new two\r"));
  EXPECT_EQ(collect_diagnostic_bundle(f.sources, nullptr).log_tail,
            (std::vector<std::string>{"1 [korvell-a] old one", "2 [korvell-a] old two", "3 [korvell-a] new one",
                                      "5 [korvell-a] new two"}));

  // A current file of exactly the budget leaves nothing for the rotated one;
  // the lines taken stop where the budget runs out.
  std::string full;
  std::uint64_t ms = 1000;
  while (full.size() < kLogTailBudget)
    full += log_line(ms++, "[korvell-a] step done in ab cd ef gh ij kl mn op qr st uv wx yz");
  full.resize(kLogTailBudget);
  full.back() = '\n';
  write_file(log, full);
  auto tail = collect_diagnostic_bundle(f.sources, nullptr).log_tail;
  ASSERT_FALSE(tail.empty());
  for (const auto& line : tail) EXPECT_FALSE(line.starts_with("1 ") || line.starts_with("2 ")) << line;
  std::size_t cost = 0;
  for (const auto& line : tail) cost += line.size() + 8;
  EXPECT_LE(cost, kLogTailBudget);

  // A longer current file (its partial first line dropped) leaves room for
  // the newest bytes of the rotated one.
  write_file(log, "partial line\n" + full.substr(0, kLogTailBudget / 2));
  tail = collect_diagnostic_bundle(f.sources, nullptr).log_tail;
  EXPECT_EQ(tail.front(), "1 [korvell-a] old one");

  // The event log's pending repeat count is written out first.
  EventLog events(log, [] { return model::ClockReading{false, 9, 0}; });
  std::filesystem::remove(log);
  std::filesystem::remove(rotated);
  events.append("[korvell-b] same");
  events.append("[korvell-b] same request_id=abc");
  f.sources.event_log = &events;
  EXPECT_EQ(collect_diagnostic_bundle(f.sources, nullptr).log_tail,
            (std::vector<std::string>{"9000 [korvell-b] same", "9000 [korvell-b] same repeated=2"}));
}

TEST(DiagnosticBundle, BuildWritesUnderTheStoreLockWithinTheSizeLimit) {
  BundleFixture f;
  storage::WorkspaceStoreLock lock(memory_store());
  auto target = f.temp.path() / std::string(kSuggestedBundleName);
  ASSERT_TRUE(build_diagnostic_bundle(target, &lock, f.sources));
  auto written = platform::files::read_text_file(target, kDiagnosticBundleMaxBytes);
  ASSERT_TRUE(written);
  auto value = platform::json::parse(*written);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get("edition")->as_string(), "local");
  EXPECT_TRUE(value->get("storage")->is_object());

  EXPECT_EQ(build_diagnostic_bundle(f.temp.path() / "no-such-folder" / "b.json", nullptr, f.sources).error(),
            "Could not save the diagnostic bundle.");

  // A poisoned store lock: nothing is collected or written.
  try {
    lock.with([](storage::WorkspaceStore&) -> int { throw std::runtime_error("holder failed"); });
  } catch (const std::runtime_error&) {
  }
  auto poisoned_target = f.temp.path() / "poisoned.json";
  EXPECT_EQ(build_diagnostic_bundle(poisoned_target, &lock, f.sources).error(), "store");
  EXPECT_FALSE(std::filesystem::exists(poisoned_target));
}

}  // namespace
}  // namespace korvell::desktop_runtime
