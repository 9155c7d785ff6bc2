#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix (made by
# scripts/setup); the program's exit code is Wine's. Used as the cross-compiling
# emulator, so ctest and gtest discovery run test executables through it.
set -eu
# QUILLON_WINEPREFIX lets parallel work trees each use a copy of the prefix.
export WINEPREFIX="${QUILLON_WINEPREFIX:-${QUILLON_DEPS:-${HOME:?HOME is not set}/.cache/quillon-deps}/wine}"
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix uses the null graphics driver; no X server is wanted.
unset DISPLAY
exec wine "$@"
