// What the process learns from its surroundings: environment variables and
// the home folder of the account it runs as. Code that reads either takes an
// Environment, so tests hand in their own values instead of the process's.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::platform::system {

struct Environment {
  // The value of a variable, absent when unset.
  std::function<std::optional<std::string>(std::string_view)> variable;
  // The home folder in the account record of the real user, absent when the
  // record or its folder is missing.
  std::function<std::optional<std::string>()> account_home;

  // The running process's variables and account record.
  static Environment process();
  // Fixed values; `account_home` absent means the account has none.
  static Environment fixed(std::map<std::string, std::string, std::less<>> variables,
                           std::optional<std::string> account_home = std::nullopt);

  std::optional<std::string> get(std::string_view name) const { return variable ? variable(name) : std::nullopt; }
};

}  // namespace korvell::platform::system
