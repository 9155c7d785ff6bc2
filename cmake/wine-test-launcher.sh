#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix (made by
# scripts/setup); the program's exit code is Wine's. Used as the cross-compiling
# emulator, so ctest and gtest discovery run test executables through it. The
# prefix and loader follow the program's architecture (QUILLON_WINE_ARCH
# overrides it, e.g. for "cmd").
set -eu
# shellcheck source=wine-env.sh
. "$(dirname "$0")/wine-env.sh"
arch="${QUILLON_WINE_ARCH:-}"
if [[ -z $arch ]]; then
  if [[ -f ${1:-} ]]; then
    arch=$(quillon_pe_arch "$1")
  else
    arch=$(quillon_test_arch)
  fi
fi
quillon_wine_env "$arch"
exec "$QUILLON_WINE_LOADER" "$@"
