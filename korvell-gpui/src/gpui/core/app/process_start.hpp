// The first steps of the program before any window exists: the helper mode,
// the deep links of the command line, the owner-only data folder, and the
// two sentences that stop a start.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::gpui {

inline constexpr std::string_view kHelperSwitch = "--korvell-auth-resolve";
inline constexpr std::string_view kDeepLinkPrefix = "korvell://";
inline constexpr std::size_t kMaxDeepLinks = 64;
inline constexpr std::size_t kMaxDeepLinkBytes = 8192;
inline constexpr std::string_view kFatalPrefix = "korvell-gpui: ";
inline constexpr std::string_view kAlreadyOpen =
    "Korvell is already open. Switch to its window: two copies would write the same workspaces.";
inline constexpr std::string_view kCouldNotLock = "Korvell could not lock its data folder, so it did not open.";
inline constexpr std::string_view kWindowNotOpened = "failed to open window";

// The URL text when the argument is a deep link: valid UTF-8, 10 to 8192
// bytes, starting with "korvell://" in any letter case, and free of control
// characters, spaces and DEL. The text is kept as given.
std::optional<std::string> deep_link_from_arg(std::string_view arg);

// The deep links among the arguments after the program path, in order;
// none at all when more than 64 were given.
std::vector<std::string> collect_deep_links(std::span<const std::string> args);

enum class HelperMode { none, run, refuse };
// `run` when argument 1 is the helper switch alone, `refuse` when more
// arguments follow it, `none` otherwise.
HelperMode helper_mode(std::span<const std::string> args);

// Drops group and other permission bits of the folder itself (never of what
// a symbolic link points to); every failure is ignored.
void restrict_data_folder(const std::filesystem::path& folder);

}  // namespace korvell::gpui
