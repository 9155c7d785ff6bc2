# System libraries the installer needs only after its window is up (the
# download, the package's signature, the product's start, the proxy lookup)
# are bound on first call instead of at process start: each one loaded at
# start costs the first frame a few milliseconds. quillon_delay_import(dll)
# makes the target quillon_delay::<dll>, a delay-load import library built
# here from the toolchain's own import library (every function it exports).
# Where such a library is first called, the start-up's loader hook loads it
# from the system folder by its full path (see app/startup_win32.cpp).
function(quillon_delay_import dll)
  if(TARGET quillon_delay::${dll})
    return()
  endif()
  execute_process(COMMAND "${CMAKE_C_COMPILER}" -print-file-name=lib${dll}.a OUTPUT_VARIABLE implib
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${implib}")
    message(FATAL_ERROR "no import library for ${dll} (${implib})")
  endif()
  execute_process(COMMAND "${CMAKE_NM}" -g --defined-only "${implib}" OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot list ${implib}")
  endif()
  # Functions only (a thunk "T" beside each import); 32-bit names lose the
  # leading underscore and keep their @size, which --kill-at drops from the
  # name looked up in the DLL.
  string(REGEX MATCHALL "[^\n]* T [^\n]*" thunks "${symbols}")
  set(exports "")
  foreach(line IN LISTS thunks)
    string(REGEX REPLACE ".* T " "" name "${line}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND name MATCHES "^_")
      # One underscore only (REGEX REPLACE "^_" would strip every leading one).
      string(SUBSTRING "${name}" 1 -1 name)
    endif()
    list(APPEND exports "${name}")
  endforeach()
  list(REMOVE_DUPLICATES exports)
  list(SORT exports)
  list(JOIN exports "\n" body)
  set(dir "${CMAKE_BINARY_DIR}/delay-import")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/${dll}.def" "LIBRARY ${dll}.dll\nEXPORTS\n${body}\n")
  set(killAt "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(killAt --kill-at)
  endif()
  execute_process(COMMAND "${CMAKE_DLLTOOL}" ${killAt} --input-def "${dir}/${dll}.def" --dllname ${dll}.dll
                          --output-delaylib "${dir}/lib${dll}-delay.a" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dlltool failed for ${dll}")
  endif()
  add_library(quillon_delay::${dll} INTERFACE IMPORTED GLOBAL)
  set_target_properties(quillon_delay::${dll} PROPERTIES INTERFACE_LINK_LIBRARIES "${dir}/lib${dll}-delay.a")
endfunction()

# The libraries bound late, and libcurl's own use of them.
set(QUILLON_DELAYED_DLLS bcrypt crypt32 gdiplus netapi32 urlmon userenv winhttp wintrust wtsapi32 ws2_32)
foreach(dll IN LISTS QUILLON_DELAYED_DLLS)
  quillon_delay_import(${dll})
endforeach()
