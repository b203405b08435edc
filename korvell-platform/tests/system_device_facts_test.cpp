#include <gtest/gtest.h>

#include <fstream>

#include "files_temp_folder.hpp"
#include "platform/system/device_facts.hpp"

namespace korvell::platform::system {
namespace {

TEST(DeviceFacts, OsVersionFromOsRelease) {
  test_support::TempFolder temp;
  struct Case {
    std::optional<std::string> file;  // none: no file at all
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "12"},
      {"VERSION_ID=22.04", "22.04"},  // last line without a line break
      {"VERSION_ID='3.19.1'\n", "3.19.1"},
      {"# VERSION_ID=9\nPRETTY_NAME=x\n", std::nullopt},
      {"  VERSION_ID=1\n", std::nullopt},  // keys start their line
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    DeviceFactSources sources{temp / "os-release", temp / "localtime"};
    std::filesystem::remove(sources.os_release);
    if (c.file) std::ofstream(sources.os_release, std::ios::binary) << *c.file;
    EXPECT_EQ(os_version(sources), c.version) << c.file.value_or("<no file>");
  }
}

TEST(DeviceFacts, LanguageByTheCLibraryRanking) {
  using Vars = std::map<std::string, std::string, std::less<>>;
  struct Case {
    Vars variables;
    std::optional<std::string> language;
  };
  const Case cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, "fr_FR"},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}}, "it_IT"},
      {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, "de_DE"},  // empty counts as unset
      {{{"LANG", "de_DE"}, {"LC_ALL", "C"}}, std::nullopt},
      {{{"LANG", "POSIX"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(preferred_language(Environment::fixed(c.variables)), c.language);
}

TEST(DeviceFacts, TimeZoneFromTzThenTheLocaltimeLink) {
  test_support::TempFolder temp;
  DeviceFactSources linked{temp / "os-release", temp / "localtime-link"};
  std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", linked.localtime);
  DeviceFactSources plain_file{temp / "os-release", temp / "localtime-file"};
  std::ofstream(plain_file.localtime) << "TZif";
  DeviceFactSources odd_link{temp / "os-release", temp / "localtime-odd"};
  std::filesystem::create_symlink("/etc/somewhere/else", odd_link.localtime);
  DeviceFactSources missing{temp / "os-release", temp / "nothing"};

  using Vars = std::map<std::string, std::string, std::less<>>;
  struct Case {
    Vars variables;
    const DeviceFactSources* sources;
    std::optional<std::string> zone;
  };
  const Case cases[] = {
      {{{"TZ", "Asia/Tokyo"}}, &linked, "Asia/Tokyo"},
      {{{"TZ", ":America/New_York"}}, &linked, "America/New_York"},
      {{{"TZ", ""}}, &linked, "Europe/Berlin"},
      {{}, &linked, "Europe/Berlin"},
      {{}, &plain_file, std::nullopt},
      {{}, &odd_link, std::nullopt},
      {{}, &missing, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_zone_name(Environment::fixed(c.variables), *c.sources), c.zone) << c.sources->localtime;
  }
}

}  // namespace
}  // namespace korvell::platform::system
