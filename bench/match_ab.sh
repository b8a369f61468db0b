#!/usr/bin/env bash
# A/B of two fdmatch-tools builds on a whole catalogue match (N x N smooth
# outlines from bench/make_match_inputs.py, 5000 by default), the runs in
# turns, A then B, so that a change in the machine's load weighs on both;
# prints each run's wall and CPU time, then each build's fastest and median,
# and whether the two builds wrote the same rows (in the columns both write).
#
# usage: bench/match_ab.sh FDMATCH_TOOLS_A FDMATCH_TOOLS_B [N] [REPEATS] [THREADS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
a=$(readlink -f "$1")
b=$(readlink -f "$2")
n=${3:-5000}
repeats=${4:-3}
threads=${5:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_match_inputs.py" "$work/map.txt" "$work/can.txt" "$n"
for ((i = 1; i <= repeats; i++)); do
  for label in A B; do
    bin=$a; [ "$label" = B ] && bin=$b
    /usr/bin/env time -f "$label %e s wall %U s user %S s sys" \
      "$bin" match "$work/map.txt" "$work/can.txt" --threads "$threads" -o "$work/$label.csv" 2>&1 |
      grep -E "^$label "
  done
done | tee "$work/runs.txt"
for label in A B; do
  awk -v l="$label" '$1 == l { print $2, $5 + $8 }' "$work/runs.txt" | sort -n |
    awk -v l="$label" '{ w[NR] = $1; c[NR] = $2 } END { printf "%s: fastest %.2f s wall, median %.2f s wall, %.2f s CPU (median run)\n", l, w[1], w[int((NR + 1) / 2)], c[int((NR + 1) / 2)] }'
done
# A build may write columns the other does not have yet, at the end: the
# rows are compared in the columns both write.
columns=$(($(head -1 "$work/A.csv" | tr ',' '\n' | wc -l) < $(head -1 "$work/B.csv" | tr ',' '\n' | wc -l) ?
  $(head -1 "$work/A.csv" | tr ',' '\n' | wc -l) : $(head -1 "$work/B.csv" | tr ',' '\n' | wc -l)))
if cmp -s <(cut -d, -f1-"$columns" "$work/A.csv") <(cut -d, -f1-"$columns" "$work/B.csv"); then
  echo "rows: identical in the $columns columns both write"
else
  echo "rows: DIFFER"
fi
