#!/usr/bin/env bash
# ctest fixture around the Wine tests: "start" keeps one wineserver and Wine's
# system processes alive for the whole run, "stop" ends them. Their output is
# detached from ctest's pipes, which ctest would otherwise wait on. The second
# argument names the architecture (win32 or win64; default: this machine's
# test architecture). "start" may name a trust tool and an authority's
# certificate after it: the prefix then trusts that authority.
set -eu
# shellcheck source=wine-env.sh
. "$(dirname "$0")/wine-env.sh"
quillon_wine_env "${2:-$(quillon_test_arch)}"

case "${1:-}" in
start)
  # "-p" fails while another server runs for the prefix, such as one left by an
  # interrupted run or still lingering after test discovery: start afresh.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  # Starts the system processes now, so the first test does not pay for them.
  "$QUILLON_WINE_LOADER" cmd /c exit </dev/null >/dev/null 2>&1
  if [[ -n ${3:-} && -n ${4:-} ]]; then
    # Wine shows the root of the Unix file system as drive Z:.
    certificate="Z:${4//\//\\}"
    "$QUILLON_WINE_LOADER" "$3" "$certificate" </dev/null >/dev/null 2>&1 ||
      echo "wine-fixture: the prefix does not trust $4" >&2
  fi
  ;;
stop)
  # Nothing to stop is fine: the run may never have started Wine.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop [win32|win64]" >&2
  exit 2
  ;;
esac
