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

# The program's output goes through files, followed as it is written, not
# straight into the caller's pipes: a process it starts (an installer, the
# product, a system process Wine starts on first need) inherits what it
# writes to, and ctest waits for every writer of its pipe to end. Written to
# files, such a process holds only those; what the program itself wrote
# reaches the caller as it comes, and this script ends with the program.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
set +e
"$QUILLON_WINE_LOADER" "$@" <&0 >"$output" 2>"$errors" &
program=$!
tail -q -s 0.1 -c +1 -f --pid="$program" "$output" &
followOutput=$!
tail -q -s 0.1 -c +1 -f --pid="$program" "$errors" >&2 &
followErrors=$!
wait "$program"
status=$?
wait "$followOutput" "$followErrors"
exit "$status"
