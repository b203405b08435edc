#include "gpui/core/updates/runtime_updater.hpp"

#include "desktop_runtime/crash_reporting/crash_reporter.hpp"
#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/update/staged_update_install.hpp"
#include "desktop_runtime/update/update_channel.hpp"
#include "desktop_runtime/update/update_staging.hpp"
#include "gpui/core/app/program_info.hpp"

namespace korvell::gpui {

namespace rt = desktop_runtime;

std::string_view installed_prefix() { return KORVELL_INSTALL_PREFIX; }
std::string_view update_feed_site() { return KORVELL_UPDATE_FEED; }

namespace {

UpdateInstallation process_installation() {
  InstallationFacts facts;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) facts.executable = exe;
  facts.installed_prefix = std::filesystem::path(std::string(installed_prefix()));
  facts.bundle_of = [](const std::filesystem::path& e) { return rt::app_bundle_path(e); };
  facts.updates_dir = []() -> std::optional<std::filesystem::path> {
    auto dir = rt::staged_updates_dir();
    if (!dir) return std::nullopt;
    return *dir;
  };
  facts.replaceable = [](const std::filesystem::path& b, const std::filesystem::path& f) {
    return rt::can_replace_in_place(b, f);
  };
  facts.take_startup_failure = []() -> std::optional<std::string> {
    auto outcome = rt::staged_update_outcome().take();
    if (!outcome) return std::nullopt;
    return outcome->sentence;
  };
  return find_update_installation(facts);
}

UpdateStatus status_of(const rt::UpdateCheckOutcome& outcome) {
  return std::visit(
      [](const auto& o) -> UpdateStatus {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, rt::UpdateUpToDate>) {
          return UpdateStatus::up_to_date();
        } else if constexpr (std::is_same_v<T, rt::UpdateCheckFailed>) {
          return UpdateStatus::check_failed(o.sentence);
        } else if constexpr (std::is_same_v<T, rt::UpdateStaged>) {
          return UpdateStatus::ready(o.version, o.notes);
        } else if constexpr (std::is_same_v<T, rt::UpdateStagingFailed>) {
          return UpdateStatus::failed(o.sentence);
        } else {
          return UpdateStatus::unavailable(o.sentence);
        }
      },
      outcome);
}

UpdateStatus check_pass(const UpdateInstallation& installation, const std::function<bool(UpdateStatus)>& progress) {
  std::string key(update_verification_key());
  const auto first = key.find_first_not_of(" \t\r\n");
  key = first == std::string::npos ? std::string() : key.substr(first, key.find_last_not_of(" \t\r\n") - first + 1);
  // A build without a key never reads the feed, so it needs no channel.
  const bool beta = !key.empty() && rt::load_update_channel() == rt::UpdateChannel::beta;
  const UpdateFeed feed = update_feed(update_feed_site(), beta);
  rt::UpdateFeedConfig config{key, feed.manifest_url};
  rt::StagingTarget target = std::string(kUpdateReasonNotInstalled);
  if (const auto* installed = std::get_if<UpdateInstalled>(&installation)) target = installed->updates_dir;
  if (const auto* missing = std::get_if<UpdateNotInstalled>(&installation)) target = missing->reason;
  rt::ServiceHttpClient http;
  auto outcome =
      rt::check_and_stage_update(http, config, kProgramVersion, feed.beta_allowed, target, rt::update_disabled_by_env(),
                                 [&](int percent, std::string_view version) {
                                   progress(UpdateStatus::downloading(
                                       static_cast<std::uint8_t>(std::clamp(percent, 0, 100)), std::string(version)));
                                 });
  return status_of(outcome);
}

}  // namespace

UpdaterLoop runtime_updater_loop() {
  UpdaterLoop loop;
  loop.installation = process_installation;
  loop.check = check_pass;
  loop.report_startup_failure = [](const std::string&) {
    rt::capture_handled_error(rt::HandledFailureKind::update_apply, "startup apply");
  };
  return loop;
}

}  // namespace korvell::gpui
