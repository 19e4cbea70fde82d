#!/bin/sh
# Registers the module of a build in a throwaway registry and shows what a client sees of it.
#   scripts/demo.sh BUILD_DIR
set -eu

build=${1:?usage: scripts/demo.sh BUILD_DIR}
module=$(realpath "$build/TintraSrvr.so")
for program in tintra-regsvr kro; do
  if [ ! -x "$build/$program" ]; then
    echo "demo: $build/$program is missing; build first" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The registry of this run only: nothing of the user's is read or changed.
TINTRA_REGISTRY=$scratch/registry
export TINTRA_REGISTRY

echo "== registering $module"
"$build/tintra-regsvr" "$module"
echo
echo "== kro info"
"$build/kro" info
