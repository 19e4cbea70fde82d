#!/usr/bin/env bash
# The registered class key has its empty Programmable key; regsvr32 /u removes the two ProgIDs,
# the class's key and the type library's version key and leaves HKCR\CLSID; registering again
# restores everything (and leaves the module registered for the tests that follow).
#
# Run by scripts/test-windows.sh (WINE, WINEPREFIX, TINTRA_WINE_MODULE set, module registered).
set -uo pipefail
: "${WINE:?}" "${WINEPREFIX:?}" "${TINTRA_WINE_MODULE:?}"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
wine_run() { env LC_ALL=en_US.UTF-8 "$WINE" "$@"; }
key_exists() { wine_run reg query "$1" >/dev/null 2>&1; }
# The default value of a key, as reg prints it: "    (Default)    REG_SZ    value".
default_value() {
  wine_run reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *([^)]*) *REG_SZ *//p' | head -n 1
}

clsid=$(default_value 'HKCR\TintraSrvr.Tintra.1\CLSID')
libid=$(default_value "HKCR\\CLSID\\$clsid\\TypeLib")
if [[ ! $clsid =~ ^\{[0-9A-Fa-f-]{36}\}$ ]] || [[ ! $libid =~ ^\{[0-9A-Fa-f-]{36}\}$ ]]; then
  echo "FAIL the module is not registered (CLSID [$clsid], LIBID [$libid])"
  exit 1
fi
# An empty key, which the VBScript client test cannot see.
key_exists "HKCR\\CLSID\\$clsid\\Programmable" || fail "no Programmable key under the class's key"

registered_keys=(
  'HKCR\TintraSrvr.Tintra.1'
  'HKCR\TintraSrvr.Tintra'
  "HKCR\\CLSID\\$clsid"
  "HKCR\\TypeLib\\$libid\\1.1"
)

wine_run regsvr32 /u /s "$TINTRA_WINE_MODULE" || fail "regsvr32 /u exited $?"
for key in "${registered_keys[@]}"; do
  if key_exists "$key"; then fail "still there after unregistering: $key"; fi
done
key_exists 'HKCR\CLSID' || fail "unregistering removed HKCR\\CLSID"

# Registering twice in a row is the same as once.
for round in 1 2; do
  wine_run regsvr32 /s "$TINTRA_WINE_MODULE" || fail "regsvr32 (round $round) exited $?"
done
for key in "${registered_keys[@]}"; do
  key_exists "$key" || fail "missing after registering again: $key"
done
[ "$(default_value 'HKCR\TintraSrvr.Tintra.1\CLSID')" = "$clsid" ] || fail "the CLSID changed"

[ "$failures" -eq 0 ]
