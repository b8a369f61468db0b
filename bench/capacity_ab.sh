#!/usr/bin/env bash
# A/B of two fdmatch builds on the capacity run (40 x 40 polygons of 10000
# points) on one thread (or THREADS), console to /dev/null: the runs
# alternate, A then B, so that a machine whose load changes weighs on both
# alike; prints each run, then each build's fastest and median CPU time and
# wall time, and the load average before and after. Build B from another
# commit (git worktree or git archive, a Release build of target fdmatch)
# to see what a change is worth.
#
# usage: bench/capacity_ab.sh BUILD_DIR FDMATCH_A FDMATCH_B [REPEATS [THREADS]]
set -euo pipefail
build=$(cd "$1" && pwd)
a=$(readlink -f "$2")
b=$(readlink -f "$3")
repeats=${4:-10}
threads=${5:-1}
work="$build/capacity_ab"
rm -rf "$work" && mkdir -p "$work"
"$build/make_capacity_inputs" "$work/map.txt" "$work/can.txt" 1 40 40 10000
printf 'map.txt\ncan.txt\n' > "$work/names.txt"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $threads thread(s)"
for ((i = 1; i <= repeats; i++)); do
  (cd "$work" && FDMATCH_THREADS=$threads "$build/measure_run" "A" "$work/names.txt" "$a")
  (cd "$work" && FDMATCH_THREADS=$threads "$build/measure_run" "B" "$work/names.txt" "$b")
done | tee "$work/runs.txt"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for label in A B; do
  for field in 6:CPU 3:wall; do
    awk -v l="$label" -v f="${field%%:*}" '$1 == l { print $f }' "$work/runs.txt" | sort -n |
      awk -v l="$label" -v what="${field#*:}" '{ v[NR] = $1 } END { printf "%s: fastest %.3f s, median %.3f s %s over %d runs\n", l, v[1], v[int((NR + 1) / 2)], what, NR }'
  done
done
rm -rf "$work"
