#!/usr/bin/env bash
# late_bound_imports.sh OBJDUMP EXECUTABLE DLL...: fails when the executable
# imports any of the DLLs at load time (they are to be bound on first call),
# or no longer names one of them at all (then nothing binds it either).
set -u
objdump=$1 exe=$2
shift 2
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
echo "imported at load time: $(echo $imports)"
failed=0
for dll in "$@"; do
  if grep -qx "$dll.dll" <<<"$imports"; then
    echo "FAIL: $dll.dll is imported at load time"
    failed=1
  elif ! grep -aqi "$dll\.dll" "$exe"; then
    echo "FAIL: $dll.dll is not named in the executable"
    failed=1
  fi
done
exit $failed
