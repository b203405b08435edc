#include "gpui/core/app/program_info.hpp"

#include <pthread.h>

#include <string>

namespace korvell::gpui {

const HelpAddresses& help_addresses() {
  static const HelpAddresses addresses{KORVELL_SUPPORT_EMAIL, KORVELL_SECURITY_EMAIL, KORVELL_PROJECT_PAGE,
                                       KORVELL_WEB_SITE};
  return addresses;
}

const TelemetrySettings& telemetry_settings() {
  static const TelemetrySettings settings{KORVELL_TELEMETRY_PROJECT_KEY, KORVELL_TELEMETRY_URL};
  return settings;
}

std::string_view update_verification_key() { return KORVELL_UPDATE_KEY; }

void name_current_thread(std::string_view name) {
  std::string cut(name.substr(0, 15));
  ::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace korvell::gpui
