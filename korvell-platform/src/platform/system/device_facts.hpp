// Facts about the device that the application reports about itself: the
// operating system's version (VERSION_ID of os-release), the user's language
// (LC_ALL, then LC_MESSAGES, then LANG, as the C library ranks them) and the
// local time zone's name (TZ, else the zoneinfo target of /etc/localtime).
// Raw values only: callers apply their own shape checks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/environment.hpp"

namespace korvell::platform::system {

struct DeviceFactSources {
  std::filesystem::path os_release = "/etc/os-release";
  std::filesystem::path localtime = "/etc/localtime";
};

// The unquoted VERSION_ID of the file, absent when unreadable or missing.
std::optional<std::string> os_version(const DeviceFactSources& sources = {});
// The first of LC_ALL, LC_MESSAGES, LANG that is set and not empty; "C" and
// "POSIX" name no language and give none.
std::optional<std::string> preferred_language(const Environment& env);
// TZ without a leading ':' when set and not empty; else the part after
// "zoneinfo/" of the link target of /etc/localtime.
std::optional<std::string> time_zone_name(const Environment& env, const DeviceFactSources& sources = {});

}  // namespace korvell::platform::system
