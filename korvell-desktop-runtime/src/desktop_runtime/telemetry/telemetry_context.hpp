// Facts about the device that analytics and crash reports carry, computed
// once: the OS version (os-release VERSION_ID), the application version, the
// time zone, the user's language and the privacy region derived from them.
// The region decides whether an unset consent still allows analytics: "eu"
// never, "us" and "other" yes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/device_facts.hpp"
#include "platform/system/environment.hpp"

namespace korvell::desktop_runtime {

enum class PrivacyRegion { eu, us, other };
std::string_view privacy_region_name(PrivacyRegion region);

inline constexpr std::string_view kTelemetryOs = "Linux";
inline constexpr std::string_view kTelemetryArch = "x86_64";

struct TelemetryContext {
  std::optional<std::string> os_version;   // 1-16 of letters, digits, "."
  std::optional<std::string> app_version;  // 1-32 of letters, digits, "+-."
  std::optional<std::string> timezone;     // 1-40 of letters, digits, "_+-/"
  std::optional<std::string> locale;       // 1-24 of letters, digits, "_-"
  PrivacyRegion region = PrivacyRegion::eu;
};

TelemetryContext build_telemetry_context(const platform::system::Environment& env,
                                         const platform::system::DeviceFactSources& sources = {});
// Trimmed; kept only when 1-32 of letters, digits, "+", "-", ".".
std::optional<std::string> checked_app_version(std::string_view text);
void set_context_app_version(TelemetryContext& context, std::string_view text);
PrivacyRegion privacy_region(const std::optional<std::string>& timezone, const std::optional<std::string>& locale);

}  // namespace korvell::desktop_runtime
