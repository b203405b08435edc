#include "gpui/core/app/process_services.hpp"

#include <unistd.h>

#include "connector_kit/provider_catalog.hpp"
#include "connectors/provider_declarations.hpp"
#include "connectors/registry/connector_catalogue.hpp"
#include "desktop_runtime/crash_reporting/fault_report_upload.hpp"
#include "desktop_runtime/event_log/event_log.hpp"
#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/net/service_http_client.hpp"
#include "desktop_runtime/telemetry/telemetry_client.hpp"
#include "desktop_runtime/update/staged_update_install.hpp"
#include "desktop_runtime/update/update_channel.hpp"
#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

namespace rt = desktop_runtime;

namespace {

std::optional<std::filesystem::path> running_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path;
}

}  // namespace

void start_crash_capture(const std::optional<std::filesystem::path>& data_folder) {
  rt::CrashReporterOptions options;
  options.release = std::string(kProgramVersion);
  options.data_dir = data_folder;
  const auto& settings = telemetry_settings();
  options.configured_project_key = std::string(settings.project_key);
  options.service_url = std::string(settings.service_url);
  options.context = rt::build_telemetry_context(platform::system::Environment::process());
  rt::set_context_app_version(options.context, kProgramVersion);
  options.channel = std::string(rt::update_channel_name(rt::load_update_channel()));
  rt::start_crash_capture(std::move(options));
}

void apply_staged_update(const std::optional<std::filesystem::path>& data_folder) {
  auto executable = running_executable();
  auto updates = rt::staged_updates_dir();
  if (!executable || !updates || !data_folder) return;
  rt::LaunchUpdateSettings settings;
  settings.executable = *executable;
  settings.updates_dir = *updates;
  settings.running_version = std::string(kProgramVersion);
  settings.verifier = executable->parent_path() / "korvell-update-verify";
  settings.verification_key = std::string(update_verification_key());
  settings.event_log = &rt::process_event_log();
  settings.relaunch = [](const std::filesystem::path& exe) { rt::relaunch_current_exe(exe); };
  settings.outcome = &rt::staged_update_outcome();
  // The updates folder's lock is kept for the life of the process.
  static std::optional<platform::files::FileLock> held;
  held = rt::apply_staged_update_at_launch(settings);
}

std::size_t load_provider_packs() {
  std::size_t loaded = 0;
  for (const auto& pack : connectors::declaration_getters()) {
    if (pack.get() == nullptr) {
      rt::append_event_log("provider pack not installed: connector file");
      break;
    }
    ++loaded;
  }
  // Without every declaration no pack is installed, and every provider
  // look-up answers none.
  if (loaded == connectors::declaration_getters().size()) {
    auto installed = connector_kit::install_builtin_catalog(connectors::connector_catalog());
    if (!installed) {
      const auto* invalid = installed.error().get_if<model::ModelError::InvalidValue>();
      rt::append_event_log("provider pack not installed: " +
                           (invalid != nullptr ? invalid->subject : installed.error().message()));
    }
  }
  return loaded;
}

void start_process_telemetry(const std::optional<std::filesystem::path>& data_folder) {
  rt::TelemetryOptions options;
  options.data_dir = data_folder;
  const auto& settings = telemetry_settings();
  if (!settings.project_key.empty()) options.project_key = std::string(settings.project_key);
  options.service_url = std::string(settings.service_url);
  options.context = rt::build_telemetry_context(platform::system::Environment::process());
  rt::set_context_app_version(options.context, kProgramVersion);
  options.channel = std::string(rt::update_channel_name(rt::load_update_channel()));
  auto client = std::make_shared<rt::ServiceHttpClient>();
  options.transport = [client](std::string_view url, std::string_view body) {
    auto reply = client->post(url, {{"Content-Type", "application/json"}}, body);
    return reply && reply->is_success();
  };
  rt::start_telemetry(std::move(options));
}

}  // namespace korvell::gpui
