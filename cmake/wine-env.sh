# Sourced by the Wine launcher and fixture: picks the prefix and loader for a
# Windows architecture (win32 or win64) and exports Wine's environment.
#
# The product is 32-bit; where this machine runs no 32-bit programs, the
# Windows tests are 64-bit builds run by wine64 in a prefix of their own.
quillon_wine_env() {
  local arch="$1" deps="${QUILLON_DEPS:-${HOME:?HOME is not set}/.cache/quillon-deps}"
  case "$arch" in
  win64)
    # QUILLON_WINEPREFIX lets parallel work trees each use a copy of the prefix.
    export WINEPREFIX="${QUILLON_WINEPREFIX:-$deps/wine64}"
    QUILLON_WINE_LOADER=/usr/lib/wine/wine64
    ;;
  *)
    arch=win32
    export WINEPREFIX="${QUILLON_WINEPREFIX:-$deps/wine}"
    QUILLON_WINE_LOADER=/usr/lib/wine/wine
    ;;
  esac
  export WINEARCH="$arch" WINELOADER="$QUILLON_WINE_LOADER" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # The prefix uses the null graphics driver; no X server is wanted unless a
  # caller asks for one.
  [[ -n ${QUILLON_KEEP_DISPLAY:-} ]] || unset DISPLAY
}

# The Windows architecture of a PE file: win64 for x86_64, win32 otherwise.
quillon_pe_arch() {
  local file="$1" offset machine
  offset=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ')
  [[ -n $offset ]] || { echo win32; return; }
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$file" 2>/dev/null | tr -d ' ')
  [[ $machine == 8664 ]] && echo win64 || echo win32
}

# The architecture the Windows tests of this machine use (made by scripts/setup).
quillon_test_arch() {
  local deps="${QUILLON_DEPS:-${HOME:?HOME is not set}/.cache/quillon-deps}"
  if [[ -f $deps/windows-test-arch ]]; then
    cat "$deps/windows-test-arch"
  else
    echo win32
  fi
}
