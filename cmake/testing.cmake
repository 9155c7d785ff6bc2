include(GoogleTest)
enable_testing()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUILLON_WINE_ARCH win64)
  else()
    set(QUILLON_WINE_ARCH win32)
  endif()
  # Where this machine cannot run the build's programs (32-bit ones without the
  # kernel's ia32 emulation), the test programs are built but not discovered
  # or registered: scripts/test then runs the Windows tests from the win64 build.
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-runs.sh ${QUILLON_WINE_ARCH} RESULT_VARIABLE wine_runs)
  if(wine_runs EQUAL 0)
    set(QUILLON_RUN_WINDOWS_TESTS ON)
  else()
    set(QUILLON_RUN_WINDOWS_TESTS OFF)
    message(STATUS "Wine cannot run ${QUILLON_WINE_ARCH} programs here: the tests are built, not registered")
  endif()
  # One wineserver for the whole run: without it every test pays Wine's start-up
  # and ctest waits for Wine's system processes holding the output pipe.
  # The prefix trusts the authority the build signs its demo packages with,
  # as a company's machines trust the company's own authority.
  add_test(NAME wine.start COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh start ${QUILLON_WINE_ARCH}
           $<TARGET_FILE:quillon_trust_authority> ${CMAKE_BINARY_DIR}/code-signing/code-ca.der)
  add_test(NAME wine.stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh stop ${QUILLON_WINE_ARCH})
  # ctest adds these to any selection (such as -L download) that needs them.
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# quillon_add_gtest(<name> LABEL <subsystem> SOURCES ... [LIBS ...] [FIXTURES <one>]
#                   [RESOURCE_LOCK <one>])
# Builds a googletest executable into bin/ and registers each test case with
# ctest under the subsystem label.
function(quillon_add_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;FIXTURES;RESOURCE_LOCK" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "quillon_add_gtest(${name}): LABEL is required")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # Discovery writes the properties into a script where a ";" would split a
  # value into separate properties, so each takes one value: a test names the
  # one fixture it needs; on win32 that fixture's setup requires "wine" in turn,
  # and ctest pulls both in.
  list(LENGTH ARG_FIXTURES fixture_count)
  list(LENGTH ARG_RESOURCE_LOCK lock_count)
  if(fixture_count GREATER 1 OR lock_count GREATER 1)
    message(FATAL_ERROR "quillon_add_gtest(${name}): one FIXTURES and one RESOURCE_LOCK at most")
  endif()
  set(fixture ${ARG_FIXTURES})
  if(WIN32 AND NOT fixture)
    set(fixture wine)
  endif()
  set(properties LABELS "${ARG_LABEL}" ENVIRONMENT "QUILLON_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(fixture)
    list(APPEND properties FIXTURES_REQUIRED "${fixture}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  if(WIN32 AND NOT QUILLON_RUN_WINDOWS_TESTS)
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_LABEL}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
