#!/usr/bin/env bash
# A VBScript client measures against kro-sim through the registered module (clients/measure.vbs):
# on COM5, kro-sim's pty, mapped through the prefix's dosdevices/com5 and HKLM\Software\Wine\Ports
# (which Wine remakes it from); and on USB unit 0, kro-sim's loopback socket, named by the device
# directory's usb0 entry, which TINTRA_DEVICES points to.
#
# Run by scripts/test-windows.sh with WINE, WINEPREFIX and LINUX_BUILD set. Exit 77 (skipped)
# when no Linux build with kro-sim was given.
set -uo pipefail

: "${WINE:?}" "${WINEPREFIX:?}"
sim="${LINUX_BUILD:-}/kro-sim"
if [ -z "${LINUX_BUILD:-}" ] || [ ! -x "$sim" ]; then
  echo "no Linux build with kro-sim given"
  exit 77
fi
clients=$(cd "$(dirname "$0")/clients" && pwd)

work=$(mktemp -d)
com5="$WINEPREFIX/dosdevices/com5"
saved=""
[ -L "$com5" ] && saved=$(readlink "$com5")
ports='HKLM\Software\Wine\Ports'
sim_pids=()
cleanup() {
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  WINEDEBUG=-all "$WINE" reg delete "$ports" /v COM5 /f >/dev/null 2>&1
  rm -f "$com5"
  [ -n "$saved" ] && ln -s "$saved" "$com5"
  rm -rf "$work"
}
trap cleanup EXIT

# start_sim NAME ARGS...: kro-sim showing a D65 white of 100 cd/m2; waits for its link line.
start_sim() {
  local name=$1
  shift
  "$sim" --xyz 1=95.047,100,108.883 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  sim_pids+=($!)
  for _ in $(seq 100); do
    grep -q '^\(serial\|usb\):' "$work/$name.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "kro-sim ($name) did not start:"
  cat "$work/$name.err"
  return 1
}

# run_client LINK: passes when cscript exits 0 and the last line printed is PASS.
failed=0
run_client() {
  local output status
  output=$(cd "$clients" && env LC_ALL=en_US.UTF-8 WINEDEBUG=-all timeout -k 5 120 "$WINE" cscript //nologo measure.vbs "$1" 2>"$work/wine.err")
  status=$?
  output=$(printf '%s\n' "$output" | tr -d '\r')
  printf '%s: %s\n' "$1" "$output"
  if [ "$status" -ne 0 ] || [ "$(printf '%s\n' "$output" | tail -n 1)" != "PASS" ]; then
    echo "$1 failed (exit $status)"
    tail -n 20 "$work/wine.err"
    failed=1
  fi
}

start_sim serial --serial="$work/pty" || exit 1
WINEDEBUG=-all "$WINE" reg add "$ports" /v COM5 /t REG_SZ /d "$work/pty" /f >/dev/null 2>&1
mkdir -p "$WINEPREFIX/dosdevices"
rm -f "$com5"
ln -s "$work/pty" "$com5"
run_client com5

start_sim usb --usb tcp:127.0.0.1:0 || exit 1
mkdir -p "$work/devices"
sed -n 's/^usb: //p' "$work/usb.out" >"$work/devices/usb0"
export TINTRA_DEVICES="Z:$(printf '%s' "$work/devices" | tr '/' '\\')"
run_client usb

exit "$failed"
