#!/usr/bin/env bash
# Builds the real outline sets into BUILD_DIR/outlines (once; again when the
# builder changes) and prints the identification table: every outline of
# each set, degraded by each scenario, matched against its whole set.
# With --classic, today's robust fit is measured beside the matcher, with
# --procrustes a brute-force Procrustes fit, on the sets the targets are
# quoted on (the 2000 islands would take it most
# of an hour).
#
# usage: bench/identification/run.sh BUILD_DIR [identification_bench options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
sets="$build/outlines"
builder="$here/../outlines/build_outline_sets.py"

if [ ! -f "$sets/pairs.txt" ] || [ "$builder" -nt "$sets/pairs.txt" ]; then
  mkdir -p "$sets"
  /usr/bin/python3 "$builder" "$sets"
fi
cmake --build "$build" --target identification_bench -j"$(nproc)" > /dev/null

# islands.txt:200 is the 200-outline catalogue the degraded-candidate
# figures are quoted against; the full islands set shows the cost of 2000.
all_islands="$sets/islands.txt"
for option in "$@"; do
  case "$option" in --classic|--procrustes) all_islands= ;; esac
done
"$build/identification_bench" "$@" \
  "$sets/glyphs.txt" "$sets/pairs.txt" "$sets/countries.txt" "$sets/islands.txt:200" $all_islands
