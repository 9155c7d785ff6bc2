# mingw-w64 i686: the product's toolchain.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUILLON_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
