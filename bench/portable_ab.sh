#!/usr/bin/env bash
# What the vector lanes are worth on the whole capacity run: a Release tree
# as configured by default and one with -DFDMATCH_PORTABLE=ON (plain doubles
# only), both built from the source tree SOURCE_DIR under WORK_DIR, then
# bench/capacity_ab.sh on the two (A the default, B the portable build).
#
# usage: bench/portable_ab.sh SOURCE_DIR WORK_DIR [REPEATS]
set -euo pipefail
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
repeats=${3:-10}
cmake -S "$source_dir" -B "$work/default" -DFDMATCH_BUILD_TESTS=OFF > /dev/null
cmake -S "$source_dir" -B "$work/portable" -DFDMATCH_BUILD_TESTS=OFF -DFDMATCH_PORTABLE=ON > /dev/null
cmake --build "$work/default" -j8 --target fdmatch make_capacity_inputs measure_run > /dev/null
cmake --build "$work/portable" -j8 --target fdmatch > /dev/null
"$source_dir/bench/capacity_ab.sh" "$work/default" "$work/default/fdmatch" "$work/portable/fdmatch" "$repeats"
