#!/usr/bin/env bash
# The match confidence's data, fit and check: builds the outline sets into
# BUILD_DIR/outlines (once), writes the samples into BUILD_DIR/calibration,
# and with --fit refits the three models into
# src/catalog/match_confidence_model.h (rebuild afterwards); then checks
# the compiled coefficients on the held-out samples and writes
# docs/confidence_calibration.md and its reliability diagram,
# docs/confidence_calibration.svg.
#
# Fitted on: islands (the 600 largest) and glyphs, seed 1, alone and with
# near-twins in the catalogue, and conflation scenes of seed 1. Checked on:
# the same with seed 2 (another split into catalogue and impostors, other
# draws), countries (a source never fitted on), and scenes of seed 2; and,
# past the fitted degradations, noise of 15 and 20 % (seed 2).
#
# usage: bench/calibration/run.sh BUILD_DIR [--fit]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
fit=${2:-}
sets="$build/outlines"
data="$build/calibration"
builder="$here/../outlines/build_outline_sets.py"
python=/usr/bin/python3

if [ ! -f "$sets/countries.txt" ] || [ "$builder" -nt "$sets/countries.txt" ]; then
  mkdir -p "$sets"
  "$python" "$builder" "$sets"
fi
cmake --build "$build" --target confidence_samples -j8 > /dev/null
mkdir -p "$data"
samples="$build/confidence_samples --threads 8"
fitted="$sets/islands.txt:600 $sets/glyphs.txt"

$samples --seed 1 $fitted > "$data/fit_shape.csv"
$samples --seed 1 --twins $fitted > "$data/fit_shape_twins.csv"
$samples --seed 1 --shortlist 0 $fitted > "$data/fit_fourier.csv"
$samples --seed 1 --shortlist 0 --twins $fitted > "$data/fit_fourier_twins.csv"
$samples --seed 1 --same-frame > "$data/fit_same_frame.csv"
$samples --seed 2 $fitted > "$data/check_seed2.csv"
$samples --seed 2 --twins $fitted > "$data/check_twins.csv"
$samples --seed 3 "$sets/countries.txt" > "$data/check_countries.csv"
$samples --seed 2 --shortlist 0 $fitted "$sets/countries.txt" > "$data/check_fourier.csv"
$samples --seed 2 --same-frame > "$data/check_same_frame.csv"
$samples --seed 2 --heavy-noise $fitted "$sets/countries.txt" > "$data/check_heavy_noise.csv"

header="$root/src/catalog/match_confidence_model.h"
if [ "$fit" = --fit ]; then
  "$python" "$here/fit_confidence.py" fit shape "$header" "$data/fit_shape.csv" "$data/fit_shape_twins.csv"
  "$python" "$here/fit_confidence.py" fit fourier "$header" "$data/fit_fourier.csv" "$data/fit_fourier_twins.csv"
  "$python" "$here/fit_confidence.py" fit same_frame "$header" "$data/fit_same_frame.csv"
fi
"$python" "$here/fit_confidence.py" check "$header" "$root/docs/confidence_calibration" \
  "seed 2=$data/check_seed2.csv" "seed 2=$data/check_twins.csv" "seed 3=$data/check_countries.csv" \
  "shortlist 0, seed 2=$data/check_fourier.csv" "seed 2=$data/check_same_frame.csv" \
  "seed 2, beyond the fit=$data/check_heavy_noise.csv"
