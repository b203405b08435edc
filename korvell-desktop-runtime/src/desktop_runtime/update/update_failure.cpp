#include "desktop_runtime/update/update_failure.hpp"

namespace korvell::desktop_runtime {

std::string_view update_failure_sentence(UpdateFailureKind kind) {
  switch (kind) {
    case UpdateFailureKind::NotOfficialBuild:
      return "Updates come from official Korvell builds.";
    case UpdateFailureKind::PlatformUnsupported:
      return "Updates aren't available for this device yet.";
    case UpdateFailureKind::Network:
      return "Couldn't check for updates. Check your connection and try again.";
    case UpdateFailureKind::ManifestInvalid:
    case UpdateFailureKind::SignatureInvalid:
      return "The update couldn't be verified, so it wasn't downloaded.";
    case UpdateFailureKind::IntegrityFailed:
      return "The update download didn't match its signature and was removed.";
    case UpdateFailureKind::VerifyTimedOut:
      return "The update's signature check took too long. Korvell will try again at the next launch.";
    case UpdateFailureKind::Busy:
      return "The update will install when the current work finishes.";
    case UpdateFailureKind::SwapFailed:
      return "The update couldn't be installed. Korvell kept this version.";
  }
  return "";
}

std::string_view update_failure_stage(UpdateFailureKind kind) {
  switch (kind) {
    case UpdateFailureKind::ManifestInvalid:
    case UpdateFailureKind::SignatureInvalid:
    case UpdateFailureKind::IntegrityFailed:
      return "stage_integrity";
    case UpdateFailureKind::VerifyTimedOut:
      return "codesign_timeout";
    case UpdateFailureKind::SwapFailed:
      return "swap";
    default:
      return "launch_apply";
  }
}

}  // namespace korvell::desktop_runtime
