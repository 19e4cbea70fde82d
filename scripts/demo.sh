#!/bin/sh
# The main job against the simulator, as a user would run it: kro-sim plays a display showing
# D65 white at about 120 cd/m2 with a 20 Hz flicker component on USB unit 0; a throwaway device
# directory and registry map it and register the module; kro measures a few rows and the flicker.
# Nothing of the user's registry or devices is read or changed, and everything made is removed at
# the end, also after a failure or Ctrl-C.
#   scripts/demo.sh BUILD_DIR
set -eu

build=${1:?usage: scripts/demo.sh BUILD_DIR}
for file in TintraSrvr.so tintra-regsvr kro kro-sim; do
  if [ ! -e "$build/$file" ]; then
    echo "demo: $build/$file is missing; build first (make demo does)" >&2
    exit 1
  fi
done
build=$(realpath "$build")
module=$build/TintraSrvr.so
spectrum=$build/demo-spectrum.svg

scratch=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

TINTRA_REGISTRY=$scratch/registry
TINTRA_DEVICES=$scratch/devices
# The port locks too: the simulated USB unit 0 is no other program's USB unit 0.
XDG_RUNTIME_DIR=$scratch/run
export TINTRA_REGISTRY TINTRA_DEVICES XDG_RUNTIME_DIR
mkdir "$TINTRA_DEVICES" "$XDG_RUNTIME_DIR"

# D65 white: X/Y = 0.95047 and Z/Y = 1.08883, at Y = 120 cd/m2.
"$build/kro-sim" --usb "unix:$scratch/kro-sim.sock" --xyz 1=114.0564,120,130.6596 --flicker 1=20 \
  >"$scratch/sim.out" 2>"$scratch/sim.err" &
sim_pid=$!
# kro-sim prints its link once it serves it.
while ! grep -q '^usb: ' "$scratch/sim.out"; do
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: kro-sim did not start:" >&2
    cat "$scratch/sim.err" >&2
    exit 1
  fi
  sleep 0.1
done
# USB unit 0 is the simulator's socket.
echo "unix:$scratch/kro-sim.sock" >"$TINTRA_DEVICES/usb0"

step() {
  echo
  echo "\$ $*"
}

echo "A simulated Kro instrument shows D65 white at 120 cd/m2 with a 20 Hz flicker on USB unit 0."
echo "Throwaway registry: $TINTRA_REGISTRY"
echo "Throwaway device directory: $TINTRA_DEVICES"
step tintra-regsvr "$module"
"$build/tintra-regsvr" "$module"
step kro devices
"$build/kro" devices
step kro info
"$build/kro" info
step kro measure --count 3 --interval 1
"$build/kro" measure --count 3 --interval 1 --format table
step kro flicker --svg "$spectrum"
"$build/kro" flicker --svg "$spectrum" --format table
echo
echo "The spectrum is drawn in $spectrum (open it in a browser)."
