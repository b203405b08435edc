// The texts behind the Help menu and the About dialog: the e-mail links to
// support and to the security team, the release notes of this version, and
// the About text with the pinned agent runtime versions.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::gpui {

// Bytes A-Z, a-z, 0-9, "-", ".", "_" and "~" pass; every other byte becomes
// "%" and two upper-case hexadecimal digits.
std::string encode_mailto_field(std::string_view text);

std::string contact_support_url(std::string_view mailbox);
std::string security_report_url(std::string_view mailbox);
std::string release_notes_url(std::string_view web_site);

// The package manifest that pins the agent runtime's packages.
std::string_view agent_runtime_manifest();
std::string runtime_display_name(std::string_view package);

using AboutRow = std::pair<std::string, std::string>;  // display name, version
// The manifest's string dependencies in their order, then the fixed rows.
std::vector<AboutRow> about_rows(std::string_view manifest);
// "Version <v>\n\nAgent runtimes:\n<name> <version>..." without a final line feed.
std::string about_text(std::string_view manifest);

inline constexpr std::string_view kAboutTitle = "Korvell";
inline constexpr std::string_view kNoticesTitle = "Third-party notices";
inline constexpr std::string_view kNoticesDetail = "They ship with the installed Korvell.";
inline constexpr std::string_view kNoticesFile = "Contents/Resources/THIRD-PARTY-NOTICES.txt";

}  // namespace korvell::gpui
