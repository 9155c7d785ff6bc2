#!/usr/bin/env bash
# ctest fixture: "start" runs the loopback package server in the background
# (its output detached from ctest's pipes) and waits for its port file; "stop"
# ends that server by the pid it recorded.
set -eu
action="${1:?start|stop}"
state="${2:?state folder}"
case "$action" in
start)
  server="${3:?package-server program}"
  mkdir -p "$state"
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -f "$state/port" "$state/pid"
  rm -rf "$state/root"
  "$server" --root "$state/root" --port-file "$state/port" </dev/null >"$state/server.log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 1 100); do
    [ -s "$state/port" ] && exit 0
    sleep 0.05
  done
  echo "package-server did not start: $(cat "$state/server.log")" >&2
  exit 1
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
    rm -f "$state/pid"
  fi
  ;;
esac
