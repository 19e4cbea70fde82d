#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (clang, -DTINTRA_FUZZ=ON) for a bounded time each,
# starting from the corpus kept under tests/fuzz/corpus/<target>, and keeps there the smallest
# set of inputs that covers what it has found. Prints 'N passed, N failed'; non-zero on any crash.
#   scripts/run-fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
set -uo pipefail

build=$(realpath -m "${1:?usage: run-fuzz.sh BUILD_DIR [SECONDS]}")
seconds=${2:-${FUZZ_SECONDS:-30}}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(reply receive)

# The fuzz targets live with the tests; a build configured without them gets them added.
missing=0
for t in "${targets[@]}"; do [ -x "$build/fuzz_$t" ] || missing=1; done
if [ "$missing" = 1 ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DTINTRA_FUZZ=ON -DTINTRA_BUILD_TESTS=ON >/dev/null ||
    { echo "0 passed, ${#targets[@]} failed (configure)"; exit 1; }
  cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null ||
    { echo "0 passed, ${#targets[@]} failed (build)"; exit 1; }
fi

passed=0
failed=0
for t in "${targets[@]}"; do
  kept="$root/tests/fuzz/corpus/$t"
  work="$build/fuzz-work/$t"
  mkdir -p "$kept" "$work"
  log="$build/fuzz-work/$t.log"
  # Crash files go to the work folder, not the tree.
  if (cd "$build/fuzz-work" && "../fuzz_$t" -max_total_time="$seconds" -max_len=2048 -timeout=10 \
        -print_final_stats=1 "$work" "$kept") >"$log" 2>&1; then
    # The kept corpus is remade as the smallest set that covers what both folders cover, so it
    # stays small however often the fuzzers run.
    merged="$build/fuzz-work/$t.merged"
    rm -rf "$merged" && mkdir -p "$merged"
    if "$build/fuzz_$t" -merge=1 -max_len=2048 "$merged" "$kept" "$work" >>"$log" 2>&1; then
      rm -rf "$kept" && mv "$merged" "$kept"
    fi
    echo "fuzz_$t: passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    passed=$((passed + 1))
  else
    echo "fuzz_$t: FAILED (see $log)"
    tail -n 30 "$log"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
