#include "desktop_runtime/telemetry/telemetry_context.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace korvell::desktop_runtime {
namespace {

bool ascii_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::optional<std::string> kept_when(std::string_view text, std::size_t max, std::string_view extra) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty() || text.size() > max) return std::nullopt;
  for (char c : text) {
    if (!ascii_alnum(c) && extra.find(c) == std::string_view::npos) return std::nullopt;
  }
  return std::string(text);
}

constexpr std::array<std::string_view, 7> kEuAtlantic{"Asia/Nicosia",      "Atlantic/Faroe",  "Atlantic/Faeroe",
                                                      "Atlantic/Canary",   "Atlantic/Azores", "Atlantic/Madeira",
                                                      "Atlantic/Reykjavik"};
constexpr std::array<std::string_view, 32> kEuRegions{"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE",
                                                      "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT",
                                                      "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB", "CH"};

}  // namespace

std::string_view privacy_region_name(PrivacyRegion region) {
  switch (region) {
    case PrivacyRegion::eu:
      return "eu";
    case PrivacyRegion::us:
      return "us";
    case PrivacyRegion::other:
      return "other";
  }
  return "eu";
}

std::optional<std::string> checked_app_version(std::string_view text) { return kept_when(text, 32, "+-."); }

void set_context_app_version(TelemetryContext& context, std::string_view text) {
  context.app_version = checked_app_version(text);
}

PrivacyRegion privacy_region(const std::optional<std::string>& timezone, const std::optional<std::string>& locale) {
  if (timezone && timezone->find('/') != std::string::npos && !timezone->starts_with("Etc/")) {
    if (timezone->starts_with("Europe/") ||
        std::find(kEuAtlantic.begin(), kEuAtlantic.end(), *timezone) != kEuAtlantic.end()) {
      return PrivacyRegion::eu;
    }
    if (timezone->starts_with("America/")) return PrivacyRegion::us;
    return PrivacyRegion::other;
  }
  if (locale) {
    std::string_view rest = *locale;
    bool first = true;
    while (true) {
      auto cut = rest.find_first_of("_-");
      std::string_view part = rest.substr(0, cut);
      if (!first) {
        bool letters = part.size() == 2 && std::all_of(part.begin(), part.end(), [](char c) {
                         return std::isalpha(static_cast<unsigned char>(c)) != 0;
                       });
        bool digits = part.size() == 3 && std::all_of(part.begin(), part.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c)) != 0;
                      });
        if (letters || digits) {
          std::string code(part);
          for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (std::find(kEuRegions.begin(), kEuRegions.end(), code) != kEuRegions.end()) return PrivacyRegion::eu;
          if (code == "US" || code == "CA") return PrivacyRegion::us;
          return PrivacyRegion::other;
        }
      }
      first = false;
      if (cut == std::string_view::npos) break;
      rest = rest.substr(cut + 1);
    }
  }
  return PrivacyRegion::eu;
}

TelemetryContext build_telemetry_context(const platform::system::Environment& env,
                                         const platform::system::DeviceFactSources& sources) {
  TelemetryContext context;
  if (auto version = platform::system::os_version(sources)) context.os_version = kept_when(*version, 16, ".");
  if (auto zone = platform::system::time_zone_name(env, sources)) {
    auto kept = kept_when(*zone, 40, "_+-/");
    if (kept && kept->front() != '/' && kept->find("..") == std::string::npos) context.timezone = kept;
  }
  if (auto language = platform::system::preferred_language(env)) {
    std::string_view text = *language;
    text = text.substr(0, text.find_first_of(".@"));
    context.locale = kept_when(text, 24, "_-");
  }
  context.region = privacy_region(context.timezone, context.locale);
  return context;
}

}  // namespace korvell::desktop_runtime
