#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing; does nothing when all is there.
#   scripts/install-deps.sh SET...
# Sets:
#   build    the programs and the module, Linux native (make demo, make install)
#   linux    build + the Linux tests and benchmarks (make linux)
#   windows  the MinGW cross build and Wine to test it (make windows, make test-windows)
#   fuzz     clang and its libFuzzer runtime (make fuzz)
#   test     all of the above (make test)
set -euo pipefail

usage() {
  echo "usage: $0 build|linux|windows|fuzz|test..." >&2
  exit 2
}
[ $# -gt 0 ] || usage

# The command-line client parses its arguments with CLI11 and writes JSON with nlohmann-json.
build_packages=(cmake ninja-build g++ python3 make libcli11-dev nlohmann-json3-dev)
# Wine's IDL compiler and files: the Linux tests compare the generated header and type
# library with the ones the Windows build gets.
linux_packages=("${build_packages[@]}" libgtest-dev libbenchmark-dev locales
  wine64-tools libwine-dev)
windows_packages=(cmake ninja-build python3 make g++-mingw-w64-x86-64 googletest
  wine64 wine64-tools libwine-dev)
fuzz_packages=(cmake ninja-build python3 make clang libclang-rt-14-dev)

packages=()
comma_locale=0
for set in "$@"; do
  case "$set" in
    build) packages+=("${build_packages[@]}") ;;
    linux) packages+=("${linux_packages[@]}"); comma_locale=1 ;;
    windows) packages+=("${windows_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    test) packages+=("${linux_packages[@]}" "${windows_packages[@]}" "${fuzz_packages[@]}"); comma_locale=1 ;;
    *) usage ;;
  esac
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The locale tests need a comma-decimal locale.
if [ "$comma_locale" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
