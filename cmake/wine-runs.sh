#!/usr/bin/env bash
# Exit code 0 when Wine can run programs of the given architecture (win32 or
# win64) on this machine; 32-bit ones need the kernel's ia32 emulation.
set -u
case "${1:-win32}" in
win64) loader=/usr/lib/wine/wine64 ;;
*) loader=/usr/lib/wine/wine ;;
esac
"$loader" --version >/dev/null 2>&1
