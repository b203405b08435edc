// Start of the application to the first painted window showing a workspace
// of 100 tables, beside the start of a bare Qt window to its first paint, in
// the same run (both on the offscreen platform). The goal for the
// application is under 500 ms.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/secrets/secret_store_factory.hpp"
#include "storage/database/keys/secret_store_keys.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/table_creation.hpp"
#include "storage/workspaces/open_workspace.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korvell;

// A home with the default workspace holding `tables` tables.
struct BenchHome {
  fs::path root;
  explicit BenchHome(int tables) {
    root = fs::temp_directory_path() / ("kv-start-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data" / "korvell");
    fs::permissions(root, fs::perms::owner_all);  // also the runtime folder
    const fs::path data = root / "data" / "korvell";
    (void)storage::read_workspace_registry(data);
    auto secrets = platform::secrets::open_secret_store(data);
    auto entries = storage::read_workspace_registry(data);
    if (!entries) return;
    auto opened = storage::open_registered_workspace(data, storage::secret_store_key_callbacks(*secrets),
                                                     entries->workspaces.front().id);
    if (!opened) return;
    auto& store = opened->primary;
    for (int i = 0; i < tables; ++i) {
      auto plan = storage::plan_new_table(store, "Table " + std::to_string(i + 1));
      if (!plan) return;
      storage::CommitScope scope;
      scope.table_ids = {plan->id};
      auto commit = storage::prepare_change(store, storage::ChangeSpec{"Create table",
                                                                       storage::CommitKind::TableCreated,
                                                                       scope,
                                                                       {},
                                                                       storage::ChangeOrigin::User,
                                                                       storage::RestorePoint::Skip});
      if (!commit || !storage::create_table(store, store.workspace_id(), *plan, *commit)) return;
    }
  }
  ~BenchHome() { fs::remove_all(root); }
};

// Runs the program to its end; false when it failed.
bool run_to_end(const char* program, const BenchHome& home) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v(*e);
    if (v.starts_with("XDG_") || v.starts_with("DBUS_SESSION_BUS_ADDRESS=") || v.starts_with("QT_QPA_PLATFORM="))
      continue;
    env_text.push_back(v);
  }
  for (auto kv : {"XDG_DATA_HOME=" + (home.root / "data").string(), "XDG_STATE_HOME=" + (home.root / "state").string(),
                  "XDG_CONFIG_HOME=" + (home.root / "config").string(), "XDG_RUNTIME_DIR=" + home.root.string(),
                  std::string("QT_QPA_PLATFORM=offscreen"), std::string("KORVELL_QUIT_AFTER_FIRST_PAINT=1")}) {
    env_text.push_back(kv);
  }
  std::vector<char*> env;
  for (auto& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::string path(program);
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, env.data()) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_AppStartToFirstPaint100Tables(benchmark::State& state) {
  BenchHome home(100);
  for (auto _ : state) {
    if (!run_to_end(KORVELL_APP_PATH, home)) state.SkipWithError("the application did not start");
  }
}
BENCHMARK(BM_AppStartToFirstPaint100Tables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_BareQtWindowStartToFirstPaint(benchmark::State& state) {
  BenchHome home(0);
  for (auto _ : state) {
    if (!run_to_end(KORVELL_BARE_WINDOW_PATH, home)) state.SkipWithError("the bare window did not start");
  }
}
BENCHMARK(BM_BareQtWindowStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
