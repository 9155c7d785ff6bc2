#!/usr/bin/env bash
# ctest fixture: "start" runs the loopback proxy in the background (its output
# detached from ctest's pipes) and waits for its port files; "stop" ends that
# proxy by the pid it recorded.
set -eu
action="${1:?start|stop}"
state="${2:?state folder}"
case "$action" in
start)
  proxy="${3:?loopback-proxy program}"
  mkdir -p "$state"
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -f "$state/port" "$state/auth-port" "$state/pid"
  "$proxy" --port-file "$state/port" --auth-port-file "$state/auth-port" </dev/null >"$state/proxy.log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 1 100); do
    [ -s "$state/port" ] && exit 0
    sleep 0.05
  done
  echo "loopback-proxy did not start: $(cat "$state/proxy.log")" >&2
  exit 1
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
    rm -f "$state/pid"
  fi
  ;;
esac
