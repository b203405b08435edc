#include "platform/system/user_folders.hpp"

#include <string_view>

namespace korvell::platform::system {
namespace {

std::optional<std::filesystem::path> xdg_folder(const Environment& env, std::string_view variable,
                                                const char* default_below_home) {
  if (auto value = env.get(variable); value && !value->empty() && (*value)[0] == '/') {
    return std::filesystem::path(*value);
  }
  auto home = home_folder(env);
  if (!home) return std::nullopt;
  return *home / default_below_home;
}

}  // namespace

std::optional<std::filesystem::path> home_folder(const Environment& env) {
  if (auto home = env.get("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  if (env.account_home) {
    if (auto home = env.account_home(); home && !home->empty()) return std::filesystem::path(*home);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> data_home(const Environment& env) {
  return xdg_folder(env, "XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> state_home(const Environment& env) {
  return xdg_folder(env, "XDG_STATE_HOME", ".local/state");
}

}  // namespace korvell::platform::system
