#!/usr/bin/env bash
# The whole matching run at capacity (40 x 40 polygons of 10000 points) and a
# 1 x 1 run of the same point counts, console to /dev/null: wall time, CPU
# time and peak resident memory of each, on one thread (FDMATCH_THREADS=1)
# and on every core, and on two cores (taskset -c 0,1) serial and threaded.
# Where the literal twin of the run is built, it is timed in turns with
# fdmatch on one thread and on every core, the fastest of each are set side
# by side, and the console and listings of fdmatch at 1, 2, 7, 15 threads
# and on every core are compared with its own byte for byte.
#
# usage: bench/capacity_run.sh BUILD_DIR [REPEATS]
set -euo pipefail
build=$(cd "$1" && pwd)
repeats=${2:-3}
work="$build/capacity"
rm -rf "$work" && mkdir -p "$work/full" "$work/single" "$work/literal"

"$build/make_capacity_inputs" "$work/full/map.txt" "$work/full/can.txt" 1 40 40 10000
"$build/make_capacity_inputs" "$work/single/map.txt" "$work/single/can.txt" 1 1 1 10000
printf 'map.txt\ncan.txt\n' > "$work/names.txt"

echo "capacity inputs: $(du -h "$work/full/map.txt" | cut -f1) + $(du -h "$work/full/can.txt" | cut -f1), 40 x 40 polygons of 10000 points"
cores=$(nproc)  # the cores of this process, as fdmatch counts them
timings="$work/timings.txt"
: > "$timings"
for run in full single; do
  label="40 x 40"
  [ "$run" = single ] && label="1 x 1"
  for ((i = 1; i <= repeats; i++)); do
    (cd "$work/$run" && FDMATCH_THREADS=1 "$build/measure_run" "$label, 1 thread" "$work/names.txt" "$build/fdmatch")
    (cd "$work/$run" && "$build/measure_run" "$label, $cores threads" "$work/names.txt" "$build/fdmatch")
  done
done
if command -v taskset >/dev/null 2>&1 && [ "$cores" -ge 2 ]; then
  for ((i = 1; i <= repeats; i++)); do
    (cd "$work/full" && FDMATCH_THREADS=1 taskset -c 0,1 "$build/measure_run" "40 x 40, 2 cores, serial" "$work/names.txt" "$build/fdmatch")
    (cd "$work/full" && taskset -c 0,1 "$build/measure_run" "40 x 40, 2 cores, 2 thr" "$work/names.txt" "$build/fdmatch")
  done
fi

(cd "$work/full" && "$build/fdmatch" < "$work/names.txt" > console.txt)
wc -lc < "$work/full/console.txt" |
  awk '{ printf "40 x 40 run console output: %d lines, %.1f MB\n", $1, $2 / 1e6 }'

if [ -x "$build/literal_fdmatch" ]; then
  cp "$work/full/map.txt" "$work/full/can.txt" "$work/literal/"
  # Side by side in turns, so that a machine whose load changes weighs on
  # all alike: the literal twin, fdmatch on one thread and on every core;
  # then the fastest of each: the twin's CPU against one thread's, the
  # twin's wall time against every core's. The load average before and
  # after tells how much of the machine others had meanwhile.
  echo "load average before the side-by-side runs: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc --all) cores"
  for ((i = 1; i <= repeats; i++)); do
    (cd "$work/literal" && "$build/measure_run" "literal twin, 40 x 40" "$work/names.txt" "$build/literal_fdmatch") | tee -a "$timings"
    (cd "$work/full" && FDMATCH_THREADS=1 "$build/measure_run" "40 x 40, 1 thread" "$work/names.txt" "$build/fdmatch") | tee -a "$timings"
    (cd "$work/full" && "$build/measure_run" "40 x 40, $cores threads" "$work/names.txt" "$build/fdmatch") | tee -a "$timings"
  done
  awk -v cores="$cores" '
    function keep(key, v) { if (!(key in best) || v < best[key]) best[key] = v }
    { wall = $0; sub(/.*wall +/, "", wall); sub(/ .*/, "", wall)
      cpu = $0; sub(/.*cpu +/, "", cpu); sub(/ .*/, "", cpu) }
    /^40 x 40, 1 thread/ { keep("one_cpu", cpu) }
    $0 ~ "^40 x 40, " cores " threads" { keep("all_wall", wall) }
    /^literal twin/ { keep("twin_cpu", cpu); keep("twin_wall", wall) }
    END {
      printf "one thread: %.3f s CPU against the literal twin'"'"'s %.3f s, %.1f times less\n", best["one_cpu"], best["twin_cpu"], best["twin_cpu"] / best["one_cpu"]
      printf "%d threads: %.3f s wall against the literal twin'"'"'s %.3f s, %.1f times less\n", cores, best["all_wall"], best["twin_wall"], best["twin_wall"] / best["all_wall"]
    }' "$timings"
  echo "load average after the side-by-side runs: $(cut -d' ' -f1-3 /proc/loadavg)"
  (cd "$work/literal" && "$build/literal_fdmatch" < "$work/names.txt" > console.txt)
  differ=0
  counts="1 2 7 15"
  case " $counts " in *" $cores "*) ;; *) counts="$counts $cores" ;; esac
  for threads in $counts; do
    (cd "$work/full" && FDMATCH_THREADS=$threads "$build/fdmatch" < "$work/names.txt" > console.txt)
    for f in console.txt a.dat b.dat c.dat d.dat out.dat out1.dat x.dat y.dat; do
      if ! cmp -s "$work/full/$f" "$work/literal/$f"; then
        echo "40 x 40 run, $threads threads: $f differs from the literal twin's"
        differ=1
      fi
    done
  done
  [ "$differ" = 0 ] && echo "40 x 40 run at $(echo "$counts" | sed 's/ /, /g') threads: console and the eight listings identical to the literal twin's, byte for byte"
  rm -f "$work/full/console.txt" "$work/literal/console.txt"
  exit "$differ"
fi
rm -f "$work/full/console.txt"
