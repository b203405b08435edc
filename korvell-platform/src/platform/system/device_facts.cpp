#include "platform/system/device_facts.hpp"

#include <array>
#include <string_view>

#include "platform/files/read_file.hpp"

namespace korvell::platform::system {
namespace {

constexpr std::size_t kOsReleaseCap = 64 * 1024;

std::string unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

}  // namespace

std::optional<std::string> os_version(const DeviceFactSources& sources) {
  auto text = files::read_text_file(sources.os_release, kOsReleaseCap);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    constexpr std::string_view kKey = "VERSION_ID=";
    if (line.starts_with(kKey)) return unquote(line.substr(kKey.size()));
  }
  return std::nullopt;
}

std::optional<std::string> preferred_language(const Environment& env) {
  for (std::string_view name : std::array<std::string_view, 3>{"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = env.get(name);
    if (!value || value->empty()) continue;
    if (*value == "C" || *value == "POSIX") return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> time_zone_name(const Environment& env, const DeviceFactSources& sources) {
  if (auto tz = env.get("TZ"); tz && !tz->empty()) {
    return (*tz)[0] == ':' ? tz->substr(1) : *tz;
  }
  std::error_code ec;
  auto target = std::filesystem::read_symlink(sources.localtime, ec);
  if (ec) return std::nullopt;
  std::string text = target.string();
  constexpr std::string_view kMarker = "zoneinfo/";
  auto at = text.find(kMarker);
  if (at == std::string::npos) return std::nullopt;
  return text.substr(at + kMarker.size());
}

}  // namespace korvell::platform::system
