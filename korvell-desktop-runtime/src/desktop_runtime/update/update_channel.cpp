#include "desktop_runtime/update/update_channel.hpp"

#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/settings/small_json_file.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"

namespace korvell::desktop_runtime {
namespace {

constexpr std::size_t kChannelFileCap = 4096;

std::optional<UpdateChannel> channel_value(const platform::json::Value& value) {
  if (const auto* text = value.if_string()) {
    if (*text == "stable") return UpdateChannel::stable;
    if (*text == "beta") return UpdateChannel::beta;
    return std::nullopt;
  }
  if (const auto* object = value.if_object(); object && object->size() == 1 && object->begin()->second.is_null()) {
    return channel_value(platform::json::Value(object->begin()->first));
  }
  return std::nullopt;
}

}  // namespace

std::string_view update_channel_name(UpdateChannel channel) {
  return channel == UpdateChannel::beta ? "beta" : "stable";
}

std::optional<UpdateChannel> parse_update_channel_file(std::string_view text) {
  auto value = platform::json::parse(text, {.duplicates = platform::json::DuplicateMembers::KeepAll});
  if (!value) return std::nullopt;
  if (const auto* array = value->if_array()) {
    if (array->size() != 1) return std::nullopt;
    return channel_value(array->front());
  }
  const auto* object = value->if_object();
  if (object == nullptr || has_repeated_member(*object)) return std::nullopt;
  const auto* channel = object->find("channel");
  if (channel == nullptr) return std::nullopt;
  return channel_value(*channel);
}

UpdateChannel UpdateChannelSetting::load() {
  std::lock_guard guard(mutex_);
  if (cached_) return *cached_;
  UpdateChannel channel = UpdateChannel::stable;
  if (data_dir_) {
    if (auto text = platform::files::read_text_file(*data_dir_ / kUpdateChannelFile, kChannelFileCap)) {
      channel = parse_update_channel_file(*text).value_or(UpdateChannel::stable);
    }
  }
  cached_ = channel;
  return channel;
}

std::expected<void, std::string> UpdateChannelSetting::save(UpdateChannel channel) {
  if (!data_dir_) return std::unexpected(std::string(kNoAppDataDir));
  std::string text = "{\"channel\":\"" + std::string(update_channel_name(channel)) + "\"}";
  if (auto written = write_small_file(*data_dir_ / kUpdateChannelFile, text); !written) return written;
  std::lock_guard guard(mutex_);
  cached_ = channel;
  return {};
}

UpdateChannelSetting& process_update_channel() {
  static UpdateChannelSetting setting([]() -> std::optional<std::filesystem::path> {
    auto dir = app_data_dir();
    if (!dir) return std::nullopt;
    return *dir;
  }());
  return setting;
}

UpdateChannel load_update_channel() { return process_update_channel().load(); }

}  // namespace korvell::desktop_runtime
