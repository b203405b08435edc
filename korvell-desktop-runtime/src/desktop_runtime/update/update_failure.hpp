// The nine ways an update can fail, each with the one sentence the user sees
// and the stage name the event log records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvell::desktop_runtime {

enum class UpdateFailureKind : std::uint8_t {
  NotOfficialBuild = 0,     // no verification key configured
  PlatformUnsupported = 1,  // no release for this device
  Network = 2,              // the feed could not be reached
  ManifestInvalid = 3,      // unreadable or invalid manifest
  SignatureInvalid = 4,     // signature missing or not verifying
  IntegrityFailed = 5,      // download or staged bundle failed its checks
  VerifyTimedOut = 6,       // the staged bundle's check took too long
  Busy = 7,                 // work still running
  SwapFailed = 8,           // the staged bundle could not be swapped in
};

std::string_view update_failure_sentence(UpdateFailureKind kind);
std::string_view update_failure_stage(UpdateFailureKind kind);

struct UpdateError {
  UpdateFailureKind kind = UpdateFailureKind::ManifestInvalid;
  std::string detail;  // never shown to the user
};

}  // namespace korvell::desktop_runtime
