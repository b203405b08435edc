// The read-only folder of migration files built into the program: the
// manifest "manifest.json" and the step files it names, looked up by relative
// path; and the 13 baseline steps that come before the manifest, each a
// complete script that opens with "BEGIN;", sets its own user_version and ends
// with "COMMIT;".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvell::storage {

struct EmbeddedFile {
  std::string_view path;
  std::string_view bytes;
};

struct BaselineMigration {
  std::uint32_t version;
  std::string_view name;
  std::string_view sql;
};

std::span<const EmbeddedFile> embedded_migration_files();
std::span<const BaselineMigration> baseline_migrations();

}  // namespace korvell::storage
