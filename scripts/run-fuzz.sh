#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (clang, -DTINTRA_FUZZ=ON) for a bounded time each,
# starting from the corpus kept under tests/fuzz/corpus/<target> and from what earlier runs of the
# same build found. Prints 'N passed, N failed'; non-zero on any crash.
#
# A plain run leaves the source tree as it found it: new inputs, the minimised corpus and any
# crash files stay in BUILD_DIR/fuzz-work/. With --update-corpus (make fuzz-corpus) the kept
# corpus is replaced by the smallest set of inputs that covers what the kept corpus and this run
# cover together; commit that change on purpose.
#   scripts/run-fuzz.sh [--update-corpus] BUILD_DIR [SECONDS_PER_TARGET]
set -uo pipefail

update_corpus=0
if [ "${1:-}" = "--update-corpus" ]; then
  update_corpus=1
  shift
fi
build=$(realpath -m "${1:?usage: run-fuzz.sh [--update-corpus] BUILD_DIR [SECONDS]}")
seconds=${2:-${FUZZ_SECONDS:-30}}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(reply measurement receive registry)

# The fuzz targets live with the tests; a build configured without them gets them added.
missing=0
for t in "${targets[@]}"; do [ -x "$build/fuzz_$t" ] || missing=1; done
if [ "$missing" = 1 ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DTINTRA_FUZZ=ON -DTINTRA_BUILD_TESTS=ON >/dev/null ||
    { echo "0 passed, ${#targets[@]} failed (configure)"; exit 1; }
  cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null ||
    { echo "0 passed, ${#targets[@]} failed (build)"; exit 1; }
fi

# minimise TARGET INTO DIR...: writes into INTO the smallest set of inputs covering what DIRs cover.
minimise() {
  local target=$1 into=$2
  shift 2
  rm -rf "$into" && mkdir -p "$into" &&
    "$build/fuzz_$target" -merge=1 -max_len=2048 "$into" "$@"
}

passed=0
failed=0
for t in "${targets[@]}"; do
  kept="$root/tests/fuzz/corpus/$t"
  work="$build/fuzz-work/$t"
  log="$build/fuzz-work/$t.log"
  mkdir -p "$work"
  seeds=()
  [ -d "$kept" ] && seeds=("$kept")
  # libFuzzer writes new inputs only into the first folder: the work folder, never the kept one.
  # Crash files go to the folder it runs in, also in the build.
  if (cd "$build/fuzz-work" && "../fuzz_$t" -max_total_time="$seconds" -max_len=2048 -timeout=10 \
        -print_final_stats=1 "$work" "${seeds[@]}") >"$log" 2>&1; then
    # The work folder is kept minimal too, so it stays small however often the fuzzers run.
    if minimise "$t" "$work.min" "$work" >>"$log" 2>&1; then
      rm -rf "$work" && mv "$work.min" "$work"
    fi
    status=passed
    if [ "$update_corpus" = 1 ]; then
      if minimise "$t" "$work.kept" "${seeds[@]}" "$work" >>"$log" 2>&1; then
        rm -rf "$kept" && mv "$work.kept" "$kept"
        echo "fuzz_$t: tests/fuzz/corpus/$t now holds $(find "$kept" -type f | wc -l) inputs"
      else
        echo "fuzz_$t: minimising failed; tests/fuzz/corpus/$t left as it was (see $log)"
        status=failed
      fi
    fi
    echo "fuzz_$t: $status ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    if [ "$status" = passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  else
    echo "fuzz_$t: FAILED (see $log)"
    tail -n 30 "$log"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
