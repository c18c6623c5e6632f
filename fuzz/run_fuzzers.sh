#!/usr/bin/env bash
# Runs the fuzz programs of a fuzz build side by side, each for a bounded time, and fails
# when any of them finds something (a crash, a sanitizer report, a leak, a time-out or a
# broken rule). Usage: run_fuzzers.sh BUILD_DIR SECONDS TARGET...
# Each target starts from its seeds in fuzz/corpus/<target>/ and keeps what it learns in
# BUILD_DIR/corpus/<target>/ (the seeds are never written to); a finding's input lands in
# BUILD_DIR/findings/<target>/, the whole output in BUILD_DIR/fuzz_<target>.log. A finding
# once fixed belongs in fuzz/regressions/<target>/, which the normal tests replay.
set -uo pipefail

build=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# The longest input worth trying: a talvex.dat with a line past the 4096-character limit;
# for the pair code several times the longest line the programs pack or unpack (a help
# panel slot is 60 characters), since nothing in it depends on length beyond that; for
# the others enough bytes for a few thousand events.
max_len() {
  case $1 in
    values) echo 12000 ;;
    paircode) echo 512 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1

names=()
pids=()
for target in "$@"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  "$build/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$(max_len "$target")" \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" "$source_dir/fuzz/corpus/$target" >"$build/fuzz_$target.log" 2>&1 &
  names+=("$target")
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  target=${names[$i]}
  log=$build/fuzz_$target.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz_$target: ${runs:-?} runs in ${seconds} s (${rate:-?}/s), ${coverage:-cov: ?}, nothing found"
  else
    failed=1
    echo "fuzz_$target: FOUND SOMETHING (log: $log, input: $build/findings/$target/)"
    grep -E 'TALVEN finding|ERROR: |SUMMARY: |runtime error|Test unit written' "$log" | head -20
  fi
done
exit $failed
