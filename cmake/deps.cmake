# Third-party libraries. Debian packages serve the native target; the win32
# target takes what scripts/setup built into the dependency cache.
if(DEFINED ENV{QUILLON_DEPS})
  set(QUILLON_DEPS_DEFAULT "$ENV{QUILLON_DEPS}")
else()
  set(QUILLON_DEPS_DEFAULT "$ENV{HOME}/.cache/quillon-deps")
endif()
set(QUILLON_DEPS "${QUILLON_DEPS_DEFAULT}" CACHE PATH "Cache of third-party builds made by scripts/setup")

find_package(Threads REQUIRED)

if(WIN32)
  list(APPEND CMAKE_FIND_ROOT_PATH "${QUILLON_DEPS}/mingw32")
  find_library(QUILLON_ZLIB_STATIC NAMES libz.a REQUIRED)
  set(ZLIB_LIBRARY "${QUILLON_ZLIB_STATIC}" CACHE FILEPATH "" FORCE)
  find_path(ZLIB_INCLUDE_DIR zlib.h REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(CURL CONFIG REQUIRED PATHS "${QUILLON_DEPS}/mingw32" NO_DEFAULT_PATH)
else()
  find_package(ZLIB REQUIRED)
  find_package(CURL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
  find_package(nlohmann_json 3 QUIET)
endif()

# googletest takes each preset's own flags this way.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
