// Facts about this build of the program that several parts of the window
// show or send: its version, the platform names of the support e-mail, the
// help addresses (build settings) and the names of the threads it starts.
// Linux cuts thread names at 15 bytes, so every name here fits.
#pragma once

#include <string_view>

namespace korvell::gpui {

inline constexpr std::string_view kProgramVersion = "0.1.70";
inline constexpr std::string_view kOsName = "linux";
inline constexpr std::string_view kProcessorName = "x86_64";
inline constexpr std::string_view kAppName = "Korvell";

struct HelpAddresses {
  std::string_view support_mailbox;
  std::string_view security_mailbox;
  std::string_view project_page;
  std::string_view web_site;
};
const HelpAddresses& help_addresses();

struct TelemetrySettings {
  std::string_view project_key;  // empty: analytics off
  std::string_view service_url;
};
const TelemetrySettings& telemetry_settings();

// Base64 Ed25519 key that staged releases must be signed with (a build setting).
std::string_view update_verification_key();

namespace thread_name {
inline constexpr std::string_view kQuit = "korvell-quit";
inline constexpr std::string_view kNetworkWatch = "korvell-network";
inline constexpr std::string_view kAgentNotice = "korvell-notice";
inline constexpr std::string_view kBackgroundPool = "korvell-pool";
}  // namespace thread_name

// Names the calling thread (cut to 15 bytes by the kernel's rule).
void name_current_thread(std::string_view name);

}  // namespace korvell::gpui
