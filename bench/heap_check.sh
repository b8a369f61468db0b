#!/usr/bin/env bash
# Heap of the matching run: peak heap and what is left at exit, for a
# 40 x 40 and a 40 x 4 run of the same files (four maps fill a group of
# pairs fitted side by side). The peaks must be equal (no growth with the
# number of pairs) and nothing of the program's may be left.
#
# usage: bench/heap_check.sh BUILD_DIR      (needs heaptrack, or valgrind)
set -euo pipefail
build=$(cd "$1" && pwd)
work="$build/heap"
rm -rf "$work" && mkdir -p "$work/40x40" "$work/40x4"
"$build/make_capacity_inputs" "$work/40x40/map.txt" "$work/40x40/can.txt" 1 40 40 10000
"$build/make_capacity_inputs" "$work/40x4/map.txt" "$work/40x4/can.txt" 1 40 4 10000
printf 'map.txt\ncan.txt\n' > "$work/names.txt"

for run in 40x40 40x4; do
  cd "$work/$run"
  if command -v heaptrack >/dev/null 2>&1 && command -v heaptrack_print >/dev/null 2>&1; then
    heaptrack -o "$work/$run/heap" "$build/fdmatch" < "$work/names.txt" > /dev/null 2> "$work/$run/heaptrack.log"
    heaptrack_print -l 1 "$work/$run"/heap.* > "$work/$run/report.txt" 2>/dev/null
    peak=$(grep -m1 '^peak heap memory consumption' report.txt | sed 's/.*: *//')
    calls=$(grep -m1 '^calls to allocation functions' report.txt | sed 's/.*: *//; s/ (.*//')
    left=$(grep -m1 '^total memory leaked' report.txt | sed 's/.*: *//')
    echo "$run run: peak heap $peak, $calls allocation calls, left at exit $left"
    # What is left at exit, by the function that allocated it.
    awk '/^MEMORY LEAKS/ { on = 1; next }
         /^$/ { on = 0 }
         on && / leaked over .* calls from$/ { getline where; printf "    %s from %s\n", $1, where }' report.txt
  else
    valgrind --tool=massif --massif-out-file="$work/$run/massif.out" "$build/fdmatch" \
      < "$work/names.txt" > /dev/null 2> "$work/$run/valgrind.log"
    peak=$(grep mem_heap_B "$work/$run/massif.out" | sed 's/.*=//' | sort -n | tail -1)
    echo "$run run: peak heap $peak bytes (massif)"
  fi
done
