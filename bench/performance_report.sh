#!/usr/bin/env bash
# Writes docs/performance.md from the benchmarks themselves, so that no
# figure in it is typed by hand: the commit and the machine, then the
# output of each benchmark as it ran. `make bench` runs it; each part's
# output is shown on the terminal as well.
#
# usage: bench/performance_report.sh BUILD_DIR OUTPUT_FILE
#   BENCH_MIN_TIME   Google Benchmark's minimum time per benchmark (0.2 s)
#   BENCH_REPEATS    runs of each whole-program case (3)
#   BENCH_BASELINE   another build's fdmatch: the capacity run of both by
#                    turns (bench/capacity_ab.sh) is added to the report
#   BENCH_BASELINE_TOOLS  another build's fdmatch-tools: a match of
#                    BENCH_MATCH_SIZE x BENCH_MATCH_SIZE outlines (5000) by
#                    both, by turns (bench/match_ab.sh), is added to the
#                    report; needs this build's fdmatch-tools, python3 and
#                    GNU time (/usr/bin/time)
set -euo pipefail
build=$(cd "$1" && pwd)
output=$2
min_time=${BENCH_MIN_TIME:-0.2}
repeats=${BENCH_REPEATS:-3}
match_size=${BENCH_MATCH_SIZE:-5000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
draft="$build/performance.md.draft"
trap 'rm -f "$draft"' EXIT

commit=$(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit (with uncommitted changes)"
fi
cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ //')
vector=none
grep -qw avx2 /proc/cpuinfo 2>/dev/null && vector=AVX2 || { grep -qw sse2 /proc/cpuinfo 2>/dev/null && vector=SSE2; }
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
compiler_version=$("${compiler:-c++}" --version 2>/dev/null | head -1)

# One part of the report: a heading, a line on what it is, and the
# command's output as it ran, in a block.
# What the benchmarks print names this machine's folders; the report names
# the build folder and the checkout as a reader's own would be.
private_paths() { sed -e "s|$build|BUILD_DIR|g" -e "s|$source_dir/||g" -e "s|$source_dir|.|g"; }

# Another build's program, named by the commit its checkout is at.
baseline_name() {
  local at
  at=$(git -C "$(dirname "$1")" rev-parse --short HEAD 2>/dev/null) || at=""
  if [ -n "$at" ]; then echo "the $(basename "$1") of commit $at"; else echo "another build's $(basename "$1")"; fi
}

part() {
  local heading=$1 what=$2
  shift 2
  echo "== $heading" >&2
  {
    printf '\n## %s\n\n%s\n\n```\n' "$heading" "$what"
    "$@" 2>&1 | tee /dev/stderr | private_paths
    printf '```\n'
  } >> "$draft"
}

cat > "$draft" <<EOF
# Performance

This file is written by \`make bench\` (\`bench/performance_report.sh\`);
every figure below is the output of a benchmark as it ran, so edit the
benchmarks, not this file. Figures from a shared or busy machine vary from
run to run: compare runs made side by side, such as the paired runs below.
Google Benchmark's warning that its library "was built as DEBUG" is about
the installed Google Benchmark, not about the code measured, which is a
Release build. To weigh a change, give \`make bench\` the programs of a
build of the other commit: \`BENCH_BASELINE=path/to/its/fdmatch\` adds the
capacity run of both by turns (\`bench/capacity_ab.sh BUILD_DIR FDMATCH_A
FDMATCH_B\`), \`BENCH_BASELINE_TOOLS=path/to/its/fdmatch-tools\` a
\`fdmatch-tools match\` of ${match_size} × ${match_size} outlines by both, by turns
(\`bench/match_ab.sh FDMATCH_TOOLS_A FDMATCH_TOOLS_B N REPEATS THREADS\`;
\`BENCH_MATCH_SIZE\` sets N). To see where the time goes,
\`bench/capacity_profile.sh BUILD_DIR\` (needs perf).

| | |
|---|---|
| commit | \`$commit\` |
| date | $(date -u '+%Y-%m-%d %H:%M UTC') |
| cores (\`nproc\`) | $(nproc) |
| processor | ${cpu:-unknown} (vector instructions: $vector) |
| load average at the start | $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown) |
| compiler | ${compiler_version:-unknown} |
| benchmark settings | Google Benchmark minimum time ${min_time} s; ${repeats} runs of each whole-program case |
EOF

if [ -x "$build/fdmatch_bench" ]; then
  part "Micro-benchmarks" \
    "\`fdmatch_bench\`: each kernel beside the plain way it replaces, where there is one." \
    "$build/fdmatch_bench" --benchmark_min_time="$min_time" --benchmark_color=false
fi

part "The whole run at capacity" \
  "\`bench/capacity_run.sh\`: 40 × 40 polygons of 10000 points and a 1 × 1 run of the same point counts, console to /dev/null, on one thread, on every core and on two cores; the literal implementation in turns with fdmatch; the console and listings at several thread counts compared with the literal implementation's, byte for byte." \
  "$source_dir/bench/capacity_run.sh" "$build" "$repeats"

if [ -n "${BENCH_BASELINE:-}" ]; then
  part "This build against a baseline" \
    "\`bench/capacity_ab.sh\`: the capacity run on one thread, this build (A) and $(baseline_name "$BENCH_BASELINE") (B) by turns." \
    "$source_dir/bench/capacity_ab.sh" "$build" "$build/fdmatch" "$BENCH_BASELINE"
fi

if [ -n "${BENCH_BASELINE_TOOLS:-}" ]; then
  if [ ! -x "$build/fdmatch-tools" ] || [ ! -x /usr/bin/time ] || ! command -v python3 >/dev/null 2>&1; then
    echo "performance_report.sh: BENCH_BASELINE_TOOLS needs $build/fdmatch-tools (a build with GDAL), python3 and GNU time (/usr/bin/time)" >&2
    exit 1
  fi
  part "fdmatch-tools match against a baseline" \
    "\`bench/match_ab.sh\`: \`fdmatch-tools match\` of ${match_size} × ${match_size} smooth outlines (\`bench/make_match_inputs.py\`) on two threads, this build (A) and $(baseline_name "$BENCH_BASELINE_TOOLS") (B) by turns, ${repeats} runs each; the rows of the two compared." \
    "$source_dir/bench/match_ab.sh" "$build/fdmatch-tools" "$BENCH_BASELINE_TOOLS" "$match_size" "$repeats" 2
fi

if [ -x "$build/catalog_bench" ]; then
  part "Catalogue size" \
    "\`catalog_bench --benchmark_filter=catalogue_best_match\`: \`fdmatch-tools match\`'s engine on noisy, moved, re-traced random blobs against their maps (maps × candidates), on every core." \
    "$build/catalog_bench" --benchmark_filter=catalogue_best_match --benchmark_min_time="$min_time" --benchmark_color=false
fi

growth_sizes=${BENCH_GROWTH_SIZES:-1000 5000 20000 5000x500 50000x5000}
rectangle_sizes=${BENCH_GROWTH_RECTANGLES:-1000 5000}
if [ -x "$build/fdmatch-tools" ] && [ -x /usr/bin/time ] && command -v python3 >/dev/null 2>&1 && [ -n "$growth_sizes" ]; then
  # shellcheck disable=SC2086 # the sizes are words
  part "Catalogue growth" \
    "\`bench/catalogue_growth.sh\`: \`fdmatch-tools match\` of N smooth random outlines against N and N/10 of their noisy, re-traced, reversed copies (MAPSxCANDIDATES: that pair alone), on every core, for ${growth_sizes}; then near-identical rectangles (\`SHAPES=rectangles\`, where pruning is hardest) for ${rectangle_sizes}. BENCH_GROWTH_SIZES and BENCH_GROWTH_RECTANGLES set the sizes." \
    bash -c 'bench=$1; tools=$2; work=$3; shift 3; sizes=$1; rectangles=$2
      "$bench/catalogue_growth.sh" "$tools" "$(nproc)" "$work" $sizes
      if [ -n "$rectangles" ]; then SHAPES=rectangles "$bench/catalogue_growth.sh" "$tools" "$(nproc)" "$work" $rectangles | tail -n +3; fi' \
    growth "$source_dir/bench" "$build/fdmatch-tools" "$build/growth" "$growth_sizes" "$rectangle_sizes"
fi

if command -v heaptrack >/dev/null 2>&1 || command -v valgrind >/dev/null 2>&1; then
  part "Heap" \
    "\`bench/heap_check.sh\`: the peak heap of a 40 × 40 and a 40 × 4 run of the same files (close peaks: memory does not grow with the number of pairs) and what is left at exit." \
    "$source_dir/bench/heap_check.sh" "$build"
else
  printf '\n## Heap\n\nNot measured: neither heaptrack nor valgrind is installed.\n' >> "$draft"
fi

mv "$draft" "$output"
trap - EXIT
echo "written: $output" >&2
