#include "sqlite/sqlite_error.hpp"

#include <sqlite3.h>

namespace korvell::platform::sqlite {

SqliteError error_from(sqlite3* db, int rc) {
  SqliteError error;
  error.code = rc & 0xff;
  error.extended_code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  // The connection's code can lag behind when a call failed before reaching
  // it (misuse); prefer the code the call returned.
  if ((error.extended_code & 0xff) != error.code) error.extended_code = rc;
  error.message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return error;
}

}  // namespace korvell::platform::sqlite
