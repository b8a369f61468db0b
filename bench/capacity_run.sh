#!/usr/bin/env bash
# The whole matching run at capacity (40 x 40 polygons of 10000 points) and a
# 1 x 1 run of the same point counts, console to /dev/null; prints wall time,
# CPU time and peak resident memory of each.
#
# usage: bench/capacity_run.sh BUILD_DIR [REPEATS]
set -euo pipefail
build=$(cd "$1" && pwd)
repeats=${2:-3}
work="$build/capacity"
rm -rf "$work" && mkdir -p "$work/full" "$work/single"

"$build/make_capacity_inputs" "$work/full/map.txt" "$work/full/can.txt" 1 40 40 10000
"$build/make_capacity_inputs" "$work/single/map.txt" "$work/single/can.txt" 1 1 1 10000
printf 'map.txt\ncan.txt\n' > "$work/names.txt"

echo "capacity inputs: $(du -h "$work/full/map.txt" | cut -f1) + $(du -h "$work/full/can.txt" | cut -f1), 40 x 40 polygons of 10000 points"
for run in full single; do
  label="40 x 40 run"
  [ "$run" = single ] && label="1 x 1 run"
  for ((i = 1; i <= repeats; i++)); do
    (cd "$work/$run" && "$build/measure_run" "$label" "$work/names.txt" "$build/fdmatch")
  done
done
(cd "$work/full" && "$build/fdmatch" < "$work/names.txt" | wc -lc | \
  awk '{ printf "40 x 40 run console output: %d lines, %.1f MB\n", $1, $2 / 1e6 }')
