#!/usr/bin/env bash
# Compares the type library dump of the Windows build (dump_typelib.exe under Wine on the DLL)
# with the Linux one (the typelib_dump_linux test writes LINUX_BUILD/typelib_dump_linux.txt).
# Exits 0 when they agree, 1 with the differing lines when they do not, 2 on bad use.
#
# usage: tests/typelib/compare_dumps.sh WINDOWS_DUMP LINUX_DUMP
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 WINDOWS_DUMP LINUX_DUMP" >&2
  exit 2
fi
for f in "$1" "$2"; do
  if [ ! -s "$f" ]; then
    echo "compare_dumps: $f is missing or empty" >&2
    exit 2
  fi
done
# Wine's console may end lines with CR; nothing else is normalised.
if diff -u --label windows --label linux <(tr -d '\r' < "$1") <(tr -d '\r' < "$2"); then
  echo "type libraries agree ($(wc -l < "$2") lines)"
  exit 0
fi
echo "compare_dumps: the Windows and Linux type libraries differ (see above)" >&2
exit 1
