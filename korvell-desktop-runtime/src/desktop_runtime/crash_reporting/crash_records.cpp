#include "desktop_runtime/crash_reporting/crash_records.hpp"

#include "desktop_runtime/settings/small_json_file.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Object;
using platform::json::Value;

std::optional<Value> read_value(std::string_view text) {
  auto value = platform::json::parse(text, {.duplicates = platform::json::DuplicateMembers::KeepAll});
  if (!value) return std::nullopt;
  return std::move(*value);
}

// An object without repeated members, or none.
const Object* record_object(const Value& value) {
  const auto* object = value.if_object();
  return object != nullptr && !has_repeated_member(*object) ? object : nullptr;
}

std::optional<std::uint64_t> unsigned_of(const Value* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->as_number().as_u64();
}

std::optional<std::string> text_of(const Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

}  // namespace

std::optional<ConsentState> parse_crash_consent(std::string_view text) {
  auto value = read_value(text);
  const Object* object = value ? record_object(*value) : nullptr;
  if (object == nullptr) return std::nullopt;
  auto consent = text_of(object->find("consent"));
  if (!consent) return std::nullopt;
  for (auto state : {ConsentState::unset, ConsentState::granted, ConsentState::denied}) {
    if (*consent == consent_name(state)) return state;
  }
  return std::nullopt;
}

std::string crash_consent_text(ConsentState consent) {
  return platform::json::write(Value(Object{{"consent", std::string(consent_name(consent))}}));
}

std::optional<SentToday> parse_sent_today(std::string_view text) {
  auto value = read_value(text);
  const Object* object = value ? record_object(*value) : nullptr;
  if (object == nullptr) return std::nullopt;
  SentToday sent;
  auto day = unsigned_of(object->find("day"));
  auto release = text_of(object->find("release"));
  const auto* locations = object->find("locations");
  if (!day || !release || locations == nullptr || !locations->is_array()) return std::nullopt;
  sent.day = *day;
  sent.release = std::move(*release);
  for (const auto& location : locations->as_array()) {
    if (!location.is_string()) return std::nullopt;
    sent.locations.push_back(location.as_string());
  }
  return sent;
}

std::string sent_today_text(const SentToday& sent) {
  platform::json::Array locations;
  for (const auto& location : sent.locations) locations.emplace_back(location);
  return platform::json::write(
      Value(Object{{"day", sent.day}, {"release", sent.release}, {"locations", std::move(locations)}}));
}

std::optional<CrashRecord> parse_crash_record(std::string_view text) {
  auto value = read_value(text);
  if (!value) return std::nullopt;
  std::optional<std::string> release, os, location;
  std::optional<std::uint64_t> unix_time;
  if (const auto* array = value->if_array()) {
    if (array->size() != 4) return std::nullopt;
    release = text_of(&(*array)[0]);
    os = text_of(&(*array)[1]);
    location = text_of(&(*array)[2]);
    unix_time = unsigned_of(&(*array)[3]);
  } else if (const Object* object = record_object(*value)) {
    release = text_of(object->find("release"));
    os = text_of(object->find("os"));
    location = text_of(object->find("location"));
    unix_time = unsigned_of(object->find("unix_time"));
  }
  if (!release || !os || !location || !unix_time) return std::nullopt;
  return CrashRecord{std::move(*release), std::move(*os), std::move(*location), *unix_time};
}

std::string crash_record_text(const CrashRecord& record) {
  return platform::json::write(Value(Object{
      {"release", record.release}, {"os", record.os}, {"location", record.location}, {"unix_time", record.unix_time}}));
}

}  // namespace korvell::desktop_runtime
