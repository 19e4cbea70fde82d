#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: registers TintraSrvr.dll in a throwaway prefix, then
# runs every VBScript client (tests/wine/*.vbs), every test program the build lists
# (WIN_BUILD/wine-tests.txt)
# and every shell test (tests/wine/*.test.sh). Ends with "N passed, N failed".
# A VBScript passes when cscript exits 0 and the last line it prints is "PASS" (it ends with
# WScript.Quit 1 on a failed check).
#
# usage: scripts/test-windows.sh WIN_BUILD [LINUX_BUILD]
# Shell tests get WINE, WINEPREFIX, WIN_BUILD, LINUX_BUILD (absolute paths) and
# TINTRA_WINE_MODULE (the registered module's Windows path) in the environment;
# a shell test that exits 77 is counted as skipped.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 WIN_BUILD [LINUX_BUILD]" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
WIN_BUILD=$(cd "$1" && pwd) || exit 2
LINUX_BUILD=${2:-}
if [ -n "$LINUX_BUILD" ] && [ -d "$LINUX_BUILD" ]; then
  LINUX_BUILD=$(cd "$LINUX_BUILD" && pwd)
fi
module="$WIN_BUILD/TintraSrvr.dll"
if [ ! -f "$module" ]; then
  echo "test-windows: $module not found; build the Windows target first" >&2
  exit 2
fi

WINE=${WINE:-}
if [ -z "$WINE" ]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then WINE=$candidate; break; fi
  done
fi
if [ -z "$WINE" ]; then
  echo "test-windows: no wine64 found (Debian: wine64)" >&2
  exit 2
fi
wineserver=$(dirname "$(readlink -f "$WINE")")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)

# A fresh prefix for every run: nothing registered by an earlier run can make a test pass.
export WINEPREFIX="$WIN_BUILD/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
export WINE WIN_BUILD LINUX_BUILD

# Wine takes its locale (ANSI code page, number format) from the environment of each process:
# run every test program in U.S. English, code page 1252, as the Linux build's ANSI code page is.
# (Passed through env, so this shell need not have the locale installed.) A program that hangs
# is stopped after a generous limit, so the run still ends with its count.
step_limit=600
wine_run() {
  env LC_ALL=en_US.UTF-8 timeout -k 10 "$step_limit" "$WINE" "$@"
}

stop_wine() {
  if [ -n "$wineserver" ]; then WINEPREFIX="$WINEPREFIX" "$wineserver" -k 2>/dev/null; fi
  return 0
}
trap stop_wine EXIT

passed=0
failed=0
skipped=0
report() { # report NAME STATUS
  case "$2" in
    0) passed=$((passed + 1)); echo "PASS $1" ;;
    77) skipped=$((skipped + 1)); echo "SKIP $1" ;;
    *) failed=$((failed + 1)); echo "FAIL $1 (exit $2)" ;;
  esac
}
finish() {
  [ "$skipped" -eq 0 ] || echo "($skipped skipped)"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

# Runs one step with its output in a log, printed only when the step fails.
log_dir="$WIN_BUILD/wine-logs"
rm -rf "$log_dir"
mkdir -p "$log_dir"
run_step() { # run_step NAME COMMAND...
  local name=$1 log
  shift
  log="$log_dir/$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_').log"
  "$@" >"$log" 2>&1
  local status=$?
  report "$name" "$status"
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || sed 's/^/    /' "$log"
  return "$status"
}

stop_wine
rm -rf "$WINEPREFIX"
if ! run_step "wineboot --init" wine_run wineboot --init; then
  echo "test-windows: Wine cannot start a prefix here; no Windows test ran" >&2
  finish
fi

# The module is registered from inside the prefix, as an installer would put it.
install_dir="$WINEPREFIX/drive_c/TintraSrvr"
mkdir -p "$install_dir"
cp "$module" "$install_dir/"
export TINTRA_WINE_MODULE='C:\TintraSrvr\TintraSrvr.dll'
if ! run_step "regsvr32 /s TintraSrvr.dll" wine_run regsvr32 /s "$TINTRA_WINE_MODULE"; then
  finish
fi

shopt -s nullglob
cd "$source_dir/tests/wine" || exit 2
# Wine's cscript exits 0 and prints nothing when a script stops on a syntax or runtime error, so
# a script passes only when it exits 0 and its last line is "PASS".
run_vbs() { # run_vbs SCRIPT
  local output status
  output=$(wine_run cscript //nologo "$1" 2>&1)
  status=$?
  printf '%s\n' "$output"
  [ "$status" -eq 0 ] || return "$status"
  if [ "$(printf '%s\n' "$output" | tr -d '\r' | tail -n 1)" != "PASS" ]; then
    echo "no final PASS line: the script stopped early (an uncaught script error?)"
    return 1
  fi
}
for script in *.vbs; do
  run_step "cscript $script" run_vbs "$script"
done

# Test programs run from the build folder, so they find what the build put beside them.
cd "$WIN_BUILD" || exit 2
if [ ! -f wine-tests.txt ]; then
  echo "test-windows: $WIN_BUILD/wine-tests.txt not found; configure the Windows build again" >&2
  exit 2
fi
mapfile -t programs < wine-tests.txt
for program in "${programs[@]}"; do
  [ -n "$program" ] && run_step "$program" wine_run "$WIN_BUILD/$program"
done

for test in "$source_dir"/tests/wine/*.test.sh; do
  run_step "$(basename "$test")" timeout -k 10 "$step_limit" bash "$test"
done

finish
