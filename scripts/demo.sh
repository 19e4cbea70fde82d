#!/bin/sh
# Registers the module of a build in a throwaway registry and shows what a client sees of it.
#   scripts/demo.sh BUILD_DIR
set -eu

build=${1:?usage: scripts/demo.sh BUILD_DIR}
for file in TintraSrvr.so tintra-regsvr kro; do
  if [ ! -e "$build/$file" ]; then
    echo "demo: $build/$file is missing; build first (make demo does)" >&2
    exit 1
  fi
done
module=$(realpath "$build/TintraSrvr.so")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The registry of this run only: nothing of the user's is read or changed.
TINTRA_REGISTRY=$scratch/registry
export TINTRA_REGISTRY

echo "== registering $module"
echo "   (in the throwaway registry $TINTRA_REGISTRY)"
"$build/tintra-regsvr" "$module"
echo
echo "== kro info"
echo "   (three calls fail below: expected before an instrument is configured, see the end)"
"$build/kro" info
cat <<'EOF'

== what the failures above mean
Kros, SingleKro and the late-bound get of Kros fail with 0x80040191, "cannot execute now", and
that is the expected answer of a working module: no instrument is configured yet. Kros answers
once SetConfiguration has configured the instruments, SingleKro once AutoConnect has found one.
Every other line (the ProgID found, the object created, the names bound) shows the module at work.
EOF
