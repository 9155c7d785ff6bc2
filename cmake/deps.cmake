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
  # libcurl and minizip built by scripts/setup for this toolchain's architecture.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUILLON_MINGW_DEPS "${QUILLON_DEPS}/mingw64")
  else()
    set(QUILLON_MINGW_DEPS "${QUILLON_DEPS}/mingw32")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH "${QUILLON_MINGW_DEPS}")
  find_library(QUILLON_ZLIB_STATIC NAMES libz.a REQUIRED)
  set(ZLIB_LIBRARY "${QUILLON_ZLIB_STATIC}" CACHE FILEPATH "" FORCE)
  find_path(ZLIB_INCLUDE_DIR zlib.h REQUIRED)
  find_package(ZLIB REQUIRED)
  if(QUILLON_RELEASE)
    # The shipped installer takes the libcurl built with only what it uses.
    set(QUILLON_CURL_DIR "${QUILLON_DEPS}/mingw32-release")
    list(APPEND CMAKE_FIND_ROOT_PATH "${QUILLON_CURL_DIR}")
  else()
    set(QUILLON_CURL_DIR "${QUILLON_MINGW_DEPS}")
  endif()
  find_package(CURL CONFIG REQUIRED PATHS "${QUILLON_CURL_DIR}" NO_DEFAULT_PATH)
  # libcurl's system libraries are bound on first call like the installer's.
  get_target_property(curlLibraries CURL::libcurl INTERFACE_LINK_LIBRARIES)
  foreach(dll IN LISTS QUILLON_DELAYED_DLLS)
    string(REPLACE "<LINK_ONLY:${dll}>" "<LINK_ONLY:quillon_delay::${dll}>" curlLibraries "${curlLibraries}")
  endforeach()
  set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_LIBRARIES "${curlLibraries}")
else()
  find_package(ZLIB REQUIRED)
  find_package(CURL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
  find_package(nlohmann_json 3 QUIET)
endif()

# googletest takes each preset's own flags this way (the release build has no tests).
if(NOT QUILLON_RELEASE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The LZMA SDK's C 7z reader, compiled here with each preset's flags from the
# source scripts/setup unpacked (it reads unaligned on purpose).
set(QUILLON_LZMA_DIR "${QUILLON_DEPS}/lzma-c")
if(NOT EXISTS "${QUILLON_LZMA_DIR}/7z.h")
  message(FATAL_ERROR "LZMA SDK sources missing in ${QUILLON_LZMA_DIR}: run scripts/setup")
endif()
set(QUILLON_LZMA_SOURCES 7zArcIn.c 7zDec.c 7zStream.c 7zBuf.c 7zCrc.c 7zCrcOpt.c 7zAlloc.c CpuArch.c LzmaDec.c
    Lzma2Dec.c Bcj2.c Bra.c Bra86.c BraIA64.c Delta.c)
list(TRANSFORM QUILLON_LZMA_SOURCES PREPEND "${QUILLON_LZMA_DIR}/")
add_library(quillon_lzma STATIC ${QUILLON_LZMA_SOURCES})
target_include_directories(quillon_lzma SYSTEM PUBLIC "${QUILLON_LZMA_DIR}")
set_target_properties(quillon_lzma PROPERTIES C_STANDARD 11)
target_compile_options(quillon_lzma PRIVATE -w)
if(QUILLON_SANITIZE MATCHES "undefined")
  target_compile_options(quillon_lzma PRIVATE -fno-sanitize=alignment)
endif()

# minizip, the zip skin archive reader: Debian's libminizip natively, the
# static library scripts/setup built from Debian's zlib source for mingw.
# Included as <minizip/unzip.h> on both.
find_path(QUILLON_MINIZIP_INCLUDE_DIR minizip/unzip.h)
if(WIN32)
  find_library(QUILLON_MINIZIP_LIBRARY NAMES libminizip.a)
else()
  find_library(QUILLON_MINIZIP_LIBRARY NAMES minizip)
endif()
if(NOT QUILLON_MINIZIP_INCLUDE_DIR OR NOT QUILLON_MINIZIP_LIBRARY)
  message(FATAL_ERROR "minizip missing (libminizip-dev natively, ${QUILLON_DEPS} for mingw): run scripts/setup")
endif()
# A library target of its own, so zlib is linked after it.
add_library(quillon_minizip UNKNOWN IMPORTED)
set_target_properties(quillon_minizip PROPERTIES IMPORTED_LOCATION "${QUILLON_MINIZIP_LIBRARY}")
target_include_directories(quillon_minizip SYSTEM INTERFACE "${QUILLON_MINIZIP_INCLUDE_DIR}")
target_link_libraries(quillon_minizip INTERFACE ZLIB::ZLIB)

# Native programs (test servers) that the win32 tests start on this machine.
set(QUILLON_NATIVE_BIN "${PROJECT_SOURCE_DIR}/build/native/bin" CACHE PATH "bin/ of the native build, for tools the win32 tests start")
