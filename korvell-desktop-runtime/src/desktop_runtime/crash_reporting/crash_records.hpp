// The small files of crash reporting in the data folder, each one compact
// JSON object written through a flushed temporary file and a rename:
//
// "crash-reporting.json": the user's choice, {"consent":"unset"|"granted"|"denied"}.
//   "consent" is required once; other members are ignored.
// "last-crash-sent.json": the reports claimed today,
//   {"day":<UTC day: unix seconds / 86400>,"release":"<bare version>","locations":[<at most 8 texts>]}.
// "last-crash.json": the last crash, a CrashRecord,
//   {"release":"<bare version>","os":"linux","location":"<text>","unix_time":<seconds>}.
//   Readers also take the array [release, os, location, unix_time].
//
// Readers refuse a member given twice, a missing required member, a value of
// another type and anything but white space after the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_runtime/telemetry/telemetry_client.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kCrashConsentFile = "crash-reporting.json";
inline constexpr std::string_view kSentTodayFile = "last-crash-sent.json";
inline constexpr std::string_view kLastCrashFile = "last-crash.json";
inline constexpr std::string_view kCrashOs = "linux";
inline constexpr std::size_t kMaxReportsPerDay = 8;

struct CrashRecord {
  std::string release;
  std::string os = std::string(kCrashOs);
  std::string location;
  std::uint64_t unix_time = 0;
  bool operator==(const CrashRecord&) const = default;
};

struct SentToday {
  std::uint64_t day = 0;
  std::string release;
  std::vector<std::string> locations;
  bool operator==(const SentToday&) const = default;
};

std::optional<ConsentState> parse_crash_consent(std::string_view text);
std::string crash_consent_text(ConsentState consent);

std::optional<SentToday> parse_sent_today(std::string_view text);
std::string sent_today_text(const SentToday& sent);

std::optional<CrashRecord> parse_crash_record(std::string_view text);
std::string crash_record_text(const CrashRecord& record);

}  // namespace korvell::desktop_runtime
