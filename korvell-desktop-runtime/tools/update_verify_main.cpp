// korvell-update-verify <staged release folder> <Base64 verification key>
// Exits 0 only when the staged release is exactly what the feed signed.
#include <cstdio>

#include "desktop_runtime/update/staged_release.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto checked = korvell::desktop_runtime::check_staged_release(argv[1], argv[2]);
  if (!checked) {
    std::fprintf(stderr, "korvell-update-verify: %s\n", checked.error().c_str());
    return 1;
  }
  return 0;
}
