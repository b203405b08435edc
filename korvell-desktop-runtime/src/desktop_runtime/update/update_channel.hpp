// The release channel the user picked, kept in "update-channel.json" of the
// data folder: {"channel":"stable"} or {"channel":"beta"} (compact). Readers
// take at most 4,096 bytes; "channel" is required once, other members are
// ignored; a one-element array and the forms {"stable":null} and
// {"beta":null} for the value are read too. Every fault reads as stable.
// The first read is cached for the process; a save replaces the file and
// then the cached value.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::desktop_runtime {

enum class UpdateChannel { stable, beta };

inline constexpr std::string_view kUpdateChannelFile = "update-channel.json";
inline constexpr std::string_view kUpdateChannelSaveFailed = "Your update channel could not be saved.";

std::string_view update_channel_name(UpdateChannel channel);
// The channel of a file's text; none when it breaks the reading rules.
std::optional<UpdateChannel> parse_update_channel_file(std::string_view text);

class UpdateChannelSetting {
 public:
  explicit UpdateChannelSetting(std::optional<std::filesystem::path> data_dir) : data_dir_(std::move(data_dir)) {}
  UpdateChannel load();
  // "no app data dir" without a data folder, else the file system's error.
  std::expected<void, std::string> save(UpdateChannel channel);

 private:
  std::optional<std::filesystem::path> data_dir_;
  std::mutex mutex_;
  std::optional<UpdateChannel> cached_;
};

UpdateChannelSetting& process_update_channel();
UpdateChannel load_update_channel();

}  // namespace korvell::desktop_runtime
