// A failed SQLite call as a value: the primary result code (SQLITE_NOTADB,
// SQLITE_BUSY, ...), the extended code and SQLite's message.
#pragma once

#include <string>

struct sqlite3;

namespace korvell::platform::sqlite {

struct SqliteError {
  int code = 0;           // primary result code, e.g. SQLITE_CONSTRAINT
  int extended_code = 0;  // e.g. SQLITE_CONSTRAINT_UNIQUE
  std::string message;
};

// The error a connection holds after a failed call that returned `rc`.
SqliteError error_from(sqlite3* db, int rc);

}  // namespace korvell::platform::sqlite
