#!/usr/bin/env bash
# Both halves of the type library comparison for the Windows test run: dumps the DLL's type
# library with dump_typelib.exe under Wine and compares it with the Linux build's dump.
# Environment (as scripts/test-windows.sh sets it): WINE, WINEPREFIX, WIN_BUILD, LINUX_BUILD.
# Exits 77 (skipped) when the Linux dump is not there.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
: "${WINE:?}" "${WIN_BUILD:?}"
linux_dump=${LINUX_BUILD:+$LINUX_BUILD/typelib_dump_linux.txt}
if [ -z "$linux_dump" ] || [ ! -s "$linux_dump" ]; then
  echo "wine_compare: no Linux dump (run ctest -R typelib_dump_linux in the Linux build first)" >&2
  exit 77
fi
# Windows programs see Unix paths through drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
windows_dump="$WIN_BUILD/typelib_dump_windows.txt"
rm -f "$windows_dump"
if ! "$WINE" "$WIN_BUILD/dump_typelib.exe" "$(windows_path "$WIN_BUILD/TintraSrvr.dll")" \
     "$(windows_path "$windows_dump")"; then
  echo "wine_compare: dump_typelib.exe failed" >&2
  exit 1
fi
exec "$here/compare_dumps.sh" "$windows_dump" "$linux_dump"
