// The updater's passes over the update service of this machine: where this
// copy runs from, the saved channel, the environment switch, and the check
// that downloads, verifies and stages a newer release.
#pragma once

#include "gpui/core/updates/updater.hpp"

namespace korvell::gpui {

// The prefix releases are installed under (a build setting).
std::string_view installed_prefix();
// The site of the release feed (a build setting).
std::string_view update_feed_site();

UpdaterLoop runtime_updater_loop();

}  // namespace korvell::gpui
