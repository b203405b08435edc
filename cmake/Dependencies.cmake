# The outside libraries the core libraries share, found once here. libcurl,
# Boost and libarchive are found by the few libraries that use them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(PSL REQUIRED IMPORTED_TARGET libpsl)
pkg_check_modules(LIBSECRET IMPORTED_TARGET libsecret-1)

# Howard Hinnant's date/tz, against the system zone database.
find_path(DATE_INCLUDE_DIR date/tz.h REQUIRED)
find_library(DATE_TZ_LIBRARY date-tz REQUIRED)
add_library(korvell_date INTERFACE)
target_include_directories(korvell_date SYSTEM INTERFACE ${DATE_INCLUDE_DIR})
target_compile_definitions(korvell_date INTERFACE USE_OS_TZDB=1 HAS_REMOTE_API=0)
target_link_libraries(korvell_date INTERFACE ${DATE_TZ_LIBRARY})

# SQLCipher amalgamation built by scripts/setup; never the system libsqlite3.
set(SQLCIPHER_DIR ${KORVELL_DEPS_DIR}/sqlcipher)
if(NOT EXISTS ${SQLCIPHER_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLCipher amalgamation missing: run scripts/setup")
endif()
add_library(korvell_sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
target_include_directories(korvell_sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(korvell_sqlcipher
  PUBLIC SQLITE_HAS_CODEC SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=2 SQLITE_THREADSAFE=1
  PRIVATE SQLITE_ENABLE_FTS5 SQLITE_ENABLE_DBSTAT_VTAB SQLITE_ENABLE_MATH_FUNCTIONS
          SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_ENABLE_COLUMN_METADATA SQLITE_DQS=0
          SQLITE_ENABLE_STAT4 SQLITE_MAX_EXPR_DEPTH=1000 SQLITE_OMIT_LOAD_EXTENSION)
# The amalgamation is outside our warnings and sanitizers and always optimised:
# the tests spend most of their time inside it.
target_compile_options(korvell_sqlcipher PRIVATE -O2 -w)
target_link_libraries(korvell_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)

# BLAKE3 from the official C sources that Debian ships with librust-blake3-dev.
file(READ ${KORVELL_DEPS_DIR}/blake3-dir BLAKE3_DIR)
string(STRIP "${BLAKE3_DIR}" BLAKE3_DIR)
add_library(korvell_blake3 STATIC
  ${BLAKE3_DIR}/blake3.c ${BLAKE3_DIR}/blake3_dispatch.c ${BLAKE3_DIR}/blake3_portable.c
  ${BLAKE3_DIR}/blake3_sse2_x86-64_unix.S ${BLAKE3_DIR}/blake3_sse41_x86-64_unix.S
  ${BLAKE3_DIR}/blake3_avx2_x86-64_unix.S ${BLAKE3_DIR}/blake3_avx512_x86-64_unix.S)
target_include_directories(korvell_blake3 SYSTEM PUBLIC ${BLAKE3_DIR})
target_compile_options(korvell_blake3 PRIVATE -O2 -w)
