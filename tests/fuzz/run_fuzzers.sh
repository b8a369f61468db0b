#!/usr/bin/env bash
# Runs every fuzz target built in BUILD for SECONDS each, from its seed corpus
# under tests/fuzz/corpus/. New inputs gather in BUILD/corpus/<target>/. A
# crash, a hang (one input running over 10 s), a leak, a sanitizer report or
# a broken property stops the target, leaves its input in
# BUILD/findings/<target>/ and fails the run.
# Usage: tests/fuzz/run_fuzzers.sh BUILD SECONDS
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

status=0
for source in "$here"/*_fuzz.cpp; do
  target=$(basename "$source" _fuzz.cpp)
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/$target.log
  mkdir -p "$corpus" "$findings"
  # Absolute paths throughout: the dialogue target changes its directory.
  if "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$findings/" \
       "$corpus" "$here/corpus/$target" >"$log" 2>&1 </dev/null; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: $runs executions in $seconds s, no findings"
  else
    echo "fuzz $target: FINDING, input in $findings/, log $log"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
