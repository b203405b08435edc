// Starts the real program twice on one data folder: the second copy hands
// its link to the first and ends; without the first copy's socket it stops
// with the "already open" sentence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Home {
  fs::path root = fs::path("/tmp") / ("kv-proc-" + std::to_string(::getpid()));
  Home() {
    fs::remove_all(root);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all);  // also the runtime folder
  }
  ~Home() { fs::remove_all(root); }
  fs::path data() const { return root / "data" / "korvell"; }
};

pid_t start(const Home& home, std::vector<std::string> args, const fs::path& err_file) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v(*e);
    if (v.starts_with("XDG_") || v.starts_with("DBUS_SESSION_BUS_ADDRESS=") || v.starts_with("QT_QPA_PLATFORM="))
      continue;
    env_text.push_back(v);
  }
  for (auto kv : {"XDG_DATA_HOME=" + (home.root / "data").string(), "XDG_STATE_HOME=" + (home.root / "state").string(),
                  "XDG_CONFIG_HOME=" + (home.root / "config").string(), "XDG_RUNTIME_DIR=" + home.root.string(),
                  std::string("QT_QPA_PLATFORM=offscreen")}) {
    env_text.push_back(kv);
  }
  std::vector<char*> env;
  for (auto& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  args.insert(args.begin(), KORVELL_APP_PATH);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  posix_spawn(&pid, KORVELL_APP_PATH, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int wait_exit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SecondCopy, HandsItsLinkToTheRunningCopyOrSaysItIsOpen) {
  Home home;
  pid_t first = start(home, {}, home.root / "first.err");
  ASSERT_GT(first, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(home.data() / ".instance.sock") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(home.data() / ".instance.sock"));
  EXPECT_EQ(fs::status(home.data()).permissions() & fs::perms::all, fs::perms::owner_all);

  pid_t second = start(home, {"korvell://interface/abc"}, home.root / "second.err");
  EXPECT_EQ(wait_exit(second), 0);
  EXPECT_EQ(read(home.root / "second.err").find("already open"), std::string::npos);

  // Without a way to reach the first copy, the exact sentence and status 1.
  fs::remove(home.data() / ".instance.sock");
  pid_t third = start(home, {}, home.root / "third.err");
  EXPECT_EQ(wait_exit(third), 1);
  EXPECT_NE(read(home.root / "third.err")
                .find("korvell-gpui: Korvell is already open. Switch to its window: two copies would write the same "
                      "workspaces.\n"),
            std::string::npos);

  ::kill(first, SIGKILL);
  wait_exit(first);
  // The helper mode with an extra argument ends at once with status 1.
  EXPECT_EQ(wait_exit(start(home, {"--korvell-auth-resolve", "extra"}, home.root / "helper.err")), 1);
}

}  // namespace
