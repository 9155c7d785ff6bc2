#!/usr/bin/env bash
# ctest fixture for a loopback test server (the package server, the proxy):
#   start STATE PROGRAM [ARGS...]  empties the state folder, runs
#                                  PROGRAM --port-file STATE/port ARGS... in the
#                                  background (its output detached from ctest's
#                                  pipes) and waits for the port file, which the
#                                  servers write once they serve
#   stop STATE                     ends that server by the pid it recorded
set -eu
action="${1:?start|stop}"
state="${2:?state folder}"
case "$action" in
start)
  program="${3:?server program}"
  shift 3
  mkdir -p "$state"
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -rf "${state:?}"/*
  "$program" --port-file "$state/port" "$@" </dev/null >"$state/server.log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 1 100); do
    [ -s "$state/port" ] && exit 0
    sleep 0.05
  done
  echo "$(basename "$program") did not start: $(cat "$state/server.log")" >&2
  exit 1
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
    rm -f "$state/pid"
  fi
  ;;
esac
