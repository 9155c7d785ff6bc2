include(GoogleTest)
enable_testing()

if(WIN32)
  # One wineserver for the whole run: without it every test pays Wine's start-up
  # and ctest waits for Wine's system processes holding the output pipe.
  add_test(NAME wine.start COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh start)
  add_test(NAME wine.stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-fixture.sh stop)
  # ctest adds these to any selection (such as -L download) that needs them.
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# quillon_add_gtest(<name> LABEL <subsystem> SOURCES ... [LIBS ...] [FIXTURES ...]
#                   [RESOURCE_LOCK ...])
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
  set(fixtures ${ARG_FIXTURES})
  if(WIN32)
    list(APPEND fixtures wine)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_LABEL}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABEL}" FIXTURES_REQUIRED "${fixtures}" RESOURCE_LOCK "${ARG_RESOURCE_LOCK}"
               ENVIRONMENT "QUILLON_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QUILLON_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
