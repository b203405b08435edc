#include "desktop_runtime/settings/small_json_file.hpp"

#include <set>

#include "platform/files/atomic_write.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"

namespace korvell::desktop_runtime {

std::optional<platform::json::Value> read_small_json(const std::filesystem::path& path, std::size_t cap) {
  auto text = platform::files::read_text_file(path, cap);
  if (!text) return std::nullopt;
  auto value = platform::json::parse(*text, {.duplicates = platform::json::DuplicateMembers::KeepAll});
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::expected<void, std::string> write_small_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  if (auto parent = path.parent_path(); !parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected("cannot create " + parent.string() + ": " + ec.message());
  }
  auto written = platform::files::write_file_atomically(path, platform::as_bytes(bytes), 0600);
  if (!written) return std::unexpected(written.error().message);
  return {};
}

bool has_repeated_member(const platform::json::Object& object) {
  std::set<std::string_view> seen;
  for (const auto& [name, value] : object) {
    if (!seen.insert(name).second) return true;
  }
  return false;
}

}  // namespace korvell::desktop_runtime
