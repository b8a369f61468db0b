#!/usr/bin/env bash
# How `fdmatch-tools match` grows with the catalogue: for each size N, N map
# outlines against N candidates and against N/10, smooth random outlines
# from make_match_inputs.py (or near-identical rectangles from
# make_rectangle_inputs.py with SHAPES=rectangles); prints one table row
# per run: wall and CPU time, peak resident memory, its share per map
# outline (less what a run on one outline holds), and top-1 (the candidates whose best map outline is the one they
# were copied from). Inputs are made once per size in WORK and kept.
#
# usage: bench/catalogue_growth.sh FDMATCH_TOOLS THREADS WORK N...
#   a size written MAPSxCANDIDATES (1000000x100000) runs that pair alone.
#   SHAPES=rectangles picks the near-identical catalogue; SHAPES=large the
#   smooth outlines of make_large_match_inputs.py, which holds none in
#   memory (for a million), with CANDIDATES=C candidates (default 100000).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$(readlink -f "$1")
threads=$2
work=$3
shift 3
shapes=${SHAPES:-smooth}
generator=$here/make_match_inputs.py
[ "$shapes" = rectangles ] && generator=$here/make_rectangle_inputs.py
mkdir -p "$work"

# The first K polygons of a polygon-text file.
first_polygons() {
  awk -v k="$2" 'NR == 1 { print (k < $1 ? k : $1); left = 0; taken = 0; next }
    left == 0 { if (taken == k) exit; left = $1; taken++; print; next }
    { print; left-- }' "$1"
}

inputs() {  # N: makes $work/$shapes-N.map and .can
  local n=$1
  if [ ! -s "$work/$shapes-$n.can" ]; then
    if [ "$shapes" = large ]; then
      python3 "$here/make_large_match_inputs.py" "$work/$shapes-$n.map" "$work/$shapes-$n.can" "$n" \
        "${CANDIDATES:-100000}"
    else
      python3 "$generator" "$work/$shapes-$n.map" "$work/$shapes-$n.can" "$n"
    fi
  fi
}

run() {  # MAPS CANDIDATES
  local maps=$1 candidates=$2 out="$work/rows.csv" can="$work/$shapes-$1.can"
  if [ "$candidates" != "$maps" ]; then
    can="$work/$shapes-$maps-$candidates.can"
    [ -s "$can" ] || first_polygons "$work/$shapes-$maps.can" "$candidates" > "$can"
  fi
  /usr/bin/env time -f "%e %U %S %M" -o "$work/time.txt" \
    "$tools" match "$work/$shapes-$maps.map" "$can" --threads "$threads" -o "$out" 2> /dev/null
  read -r wall user sys peak < "$work/time.txt"
  # Candidate k was copied from map outline (k * 7919) % N; polygon text
  # ids are the 0-based indexes.
  top1=$(awk -F, -v n="$maps" 'NR > 1 { total++; if ($2 != "" && $2 == ($1 * 7919) % n) right++ }
    END { printf "%.2f", total ? 100 * right / total : 0 }' "$out")
  awk -v m="$maps" -v c="$candidates" -v w="$wall" -v u="$user" -v s="$sys" -v p="$peak" -v t="$top1" \
    -v shapes="$shapes" -v base="$base" 'BEGIN {
      printf "| %s | %d x %d | %.2f s | %.1f s | %.0f MB | %.0f | %s %% |\n",
        shapes, m, c, w, u + s, p / 1024, (p - base) * 1024 / m, t }'
}

# What the program holds before any map outline: a run on one of each.
printf '1\n4\n0 0\n1 0\n1 1\n0 1\n' > "$work/one.txt"
/usr/bin/env time -f "%M" -o "$work/time.txt" "$tools" match "$work/one.txt" "$work/one.txt" -o /dev/null 2> /dev/null
base=$(cat "$work/time.txt")

echo "| outlines | maps x candidates | wall | CPU | peak memory | peak bytes per map | top-1 |"
echo "|---|---|---|---|---|---|---|"
for size in "$@"; do
  if [[ "$size" == *x* ]]; then
    inputs "${size%x*}"
    run "${size%x*}" "${size#*x}"
  else
    inputs "$size"
    run "$size" "$size"
    run "$size" $((size / 10))
  fi
done
