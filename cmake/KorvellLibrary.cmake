# korvell_library(NAME <target> [DIR <folder>] [DEPS <targets...>] [TEST_DEPS <targets...>]
#                 [TEST_INCLUDE_DIRS <folders...>])
#
# One static library from every .cpp under <folder>/src/ (the current source
# folder by default), with that src/ as its include root, and one GoogleTest
# program from every .cpp under <folder>/tests/, which sees the test helpers of
# the TEST_INCLUDE_DIRS as well. The test program is
# registered with ctest in several shards so that a large suite runs in parallel.
# GCC 12 reports -Wrestrict and -Wmaybe-uninitialized falsely inside libstdc++ at -O2
# (std::string, std::optional, std::variant); they stay warnings, not errors.
set(KORVELL_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers
    -Wno-error=restrict -Wno-error=maybe-uninitialized)
list(APPEND KORVELL_WARNINGS -Wshadow)
set(KORVELL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(korvell_apply_flags target)
  target_compile_options(${target} PRIVATE ${KORVELL_WARNINGS})
  if(KORVELL_SANITIZE)
    target_compile_options(${target} PRIVATE ${KORVELL_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${KORVELL_SANITIZER_FLAGS})
  endif()
endfunction()

function(korvell_library)
  cmake_parse_arguments(ARG "" "NAME;DIR;TEST_SHARDS" "DEPS;TEST_DEPS;TEST_INCLUDE_DIRS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/src/*.cpp)
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${ARG_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  korvell_apply_flags(${ARG_NAME})
  if(KORVELL_SANITIZE)
    target_link_options(${ARG_NAME} INTERFACE ${KORVELL_SANITIZER_FLAGS})
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${ARG_DIR}/tests/*.cpp)
  if(tests)
    set(test_target ${ARG_NAME}-tests)
    add_executable(${test_target} ${tests})
    target_include_directories(${test_target} PRIVATE ${ARG_DIR}/tests ${ARG_TEST_INCLUDE_DIRS})
    target_link_libraries(${test_target} PRIVATE ${ARG_NAME} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${test_target} PRIVATE
      KORVELL_TEST_DATA_DIR="${ARG_DIR}/tests/data")
    korvell_apply_flags(${test_target})
    if(NOT ARG_TEST_SHARDS)
      set(ARG_TEST_SHARDS 4)
    endif()
    math(EXPR last "${ARG_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${ARG_NAME}/${shard} COMMAND ${test_target})
      set_tests_properties(${ARG_NAME}/${shard} PROPERTIES
        ENVIRONMENT "GTEST_SHARD_INDEX=${shard};GTEST_TOTAL_SHARDS=${ARG_TEST_SHARDS}"
        TIMEOUT 1200)
    endforeach()
  endif()
endfunction()
