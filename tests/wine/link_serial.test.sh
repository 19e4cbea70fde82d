#!/usr/bin/env bash
# The Windows serial path: wine-link-serial.exe drives kro-sim's pty as COM1 through CCommPort
# over the Win32 communications API. Wine maps COM1 through the prefix's dosdevices/com1, which
# it remakes from HKLM\Software\Wine\Ports whenever its server starts, so both are set.
#
# Run by scripts/test-windows.sh with WINE, WINEPREFIX, WIN_BUILD and LINUX_BUILD set. Exit 77
# (skipped) when no Linux build with kro-sim was given.
set -uo pipefail

: "${WINE:?}" "${WINEPREFIX:?}" "${WIN_BUILD:?}"
sim="${LINUX_BUILD:-}/kro-sim"
program="$WIN_BUILD/wine-link-serial.exe"
if [ -z "${LINUX_BUILD:-}" ] || [ ! -x "$sim" ]; then
  echo "no Linux build with kro-sim given"
  exit 77
fi
if [ ! -e "$program" ]; then
  echo "missing: $program"
  exit 1
fi

work=$(mktemp -d)
com1="$WINEPREFIX/dosdevices/com1"
saved=""
[ -L "$com1" ] && saved=$(readlink "$com1")
sim_pid=""
ports='HKLM\Software\Wine\Ports'
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  WINEDEBUG=-all "$WINE" reg delete "$ports" /v COM1 /f >/dev/null 2>&1
  rm -f "$com1"
  [ -n "$saved" ] && ln -s "$saved" "$com1"
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --serial="$work/pty" --probes 135 --output 135 --measure-ms 1500 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 50); do
  grep -q '^serial:' "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q '^serial:' "$work/sim.out"; then
  echo "kro-sim did not start:"
  cat "$work/sim.err"
  exit 1
fi

WINEDEBUG=-all "$WINE" reg add "$ports" /v COM1 /t REG_SZ /d "$work/pty" /f >/dev/null 2>&1
mkdir -p "$WINEPREFIX/dosdevices"
rm -f "$com1"
ln -s "$work/pty" "$com1"

output=$(WINEDEBUG=-all timeout -k 5 60 "$WINE" "$program" 1 "Z:$(printf '%s' "$work/pty" | tr / '\\')" 2>"$work/wine.err")
status=$?
printf '%s\n' "$output" | tr -d '\r'
if [ "$status" -ne 0 ] || [ "$(printf '%s\n' "$output" | tr -d '\r' | tail -n 1)" != "PASS" ]; then
  echo "wine-link-serial.exe failed (exit $status)"
  tail -n 20 "$work/wine.err"
  exit 1
fi
