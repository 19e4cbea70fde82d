#!/usr/bin/env bash
# The type library widl compiled into TintraSrvr.dll and the Linux module's type information
# describe the same members: the one dump program, built for both, lists every interface of each
# and compare_dumps.sh compares the lists.
#
# Run by scripts/test-windows.sh, which sets WINE, WINEPREFIX (with the module registered),
# WIN_BUILD, LINUX_BUILD and TINTRA_WINE_MODULE. Exit 77 (skipped) when no Linux build was given.
set -uo pipefail

: "${WINE:?}" "${WINEPREFIX:?}" "${WIN_BUILD:?}" "${TINTRA_WINE_MODULE:?}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${LINUX_BUILD:-}" ] || [ ! -d "$LINUX_BUILD" ]; then
  echo "no Linux build given: nothing to compare the Windows type library with"
  exit 77
fi

windows_dump_program="$WIN_BUILD/dump_typelib.exe"
linux_dump_program="$LINUX_BUILD/dump_typelib"
compare="$source_dir/tests/typelib/compare_dumps.sh"
for needed in "$windows_dump_program" "$linux_dump_program" "$LINUX_BUILD/TintraSrvr.so" "$compare"; do
  if [ ! -e "$needed" ]; then
    echo "missing: $needed"
    exit 1
  fi
done

work="$WIN_BUILD/typelib-dumps"
rm -rf "$work"
mkdir -p "$work"

# The help strings are code page 932 text and Wine decodes type library strings in the ANSI code
# page of the process, which follows its locale. Wine line ends are dropped before comparing.
if ! env LC_ALL=ja_JP.UTF-8 "$WINE" "$windows_dump_program" "$TINTRA_WINE_MODULE" \
    >"$work/windows.raw" 2>"$work/windows.err"; then
  echo "dump_typelib.exe failed:"
  cat "$work/windows.err"
  exit 1
fi
tr -d '\r' <"$work/windows.raw" >"$work/windows.txt"

if ! "$linux_dump_program" "$LINUX_BUILD/TintraSrvr.so" >"$work/linux.txt" 2>"$work/linux.err"; then
  echo "dump_typelib (Linux) failed:"
  cat "$work/linux.err"
  exit 1
fi

for dump in "$work/windows.txt" "$work/linux.txt"; do
  if [ ! -s "$dump" ]; then
    echo "empty dump: $dump"
    exit 1
  fi
done

bash "$compare" "$work/windows.txt" "$work/linux.txt"
