#!/usr/bin/env bash
# ctest fixture: "start COLLECTOR DIR" runs the loopback collector in the
# background (its pid and port land in DIR), "stop DIR" ends that process.
set -eu
case "${1:-}" in
start)
  collector="$2" dir="$3"
  mkdir -p "$dir"
  if [ ! -x "$collector" ]; then
    # Other subsystems' runs share this fixture; only the analytics tests
    # need the collector, and they say so when it is missing.
    echo "no collector at $collector (build the native tree first)" >&2
    exit 0
  fi
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
  fi
  rm -f "$dir/pid" "$dir/port" "$dir/records.jsonl"
  "$collector" --port-file "$dir/port" --out "$dir/records.jsonl" --quiet </dev/null >"$dir/collector.log" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 1 100); do
    [ -s "$dir/port" ] && exit 0
    sleep 0.05
  done
  echo "collector did not start" >&2
  exit 1
  ;;
stop)
  dir="$2"
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid"
  fi
  ;;
*)
  echo "usage: $0 start COLLECTOR DIR | stop DIR" >&2
  exit 2
  ;;
esac
