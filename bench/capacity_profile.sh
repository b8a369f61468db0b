#!/usr/bin/env bash
# Where the time of the capacity run (40 x 40 polygons of 10000 points) goes
# on one thread (or THREADS): the run under `perf record`, console to
# /dev/null, and the functions that took the most samples, with their share;
# on threads, then the same for the calling thread alone, which writes the
# console in order while the workers compute.
#
# usage: bench/capacity_profile.sh BUILD_DIR [FUNCTIONS [THREADS]]      (needs perf)
set -euo pipefail
build=$(cd "$1" && pwd)
shown=${2:-20}
threads=${3:-1}
command -v perf >/dev/null 2>&1 || { echo "capacity_profile: perf is not installed" >&2; exit 1; }
work="$build/capacity_profile"
rm -rf "$work" && mkdir -p "$work"
"$build/make_capacity_inputs" "$work/map.txt" "$work/can.txt" 1 40 40 10000
printf 'map.txt\ncan.txt\n' > "$work/names.txt"
(cd "$work" && FDMATCH_THREADS=$threads perf record -q -o "$work/perf.data" "$build/fdmatch" \
  < "$work/names.txt" > /dev/null 2> "$work/perf.log")
perf report -i "$work/perf.data" --no-children --stdio --sort sym 2>/dev/null |
  grep -E '^ +[0-9]' | sed -n "1,${shown}p"
if [ "$threads" != 1 ]; then
  # The process's first thread is the calling thread.
  main=$(perf script -i "$work/perf.data" -F tid 2>/dev/null | awk 'NR == 1 { first = $1 } END { print first }')
  echo "the calling thread ($main) alone:"
  perf report -i "$work/perf.data" --no-children --stdio --sort sym --tid "$main" 2>/dev/null |
    grep -E '^ +[0-9]' | sed -n "1,${shown}p"
fi
