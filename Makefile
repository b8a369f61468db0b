# Front door (through ./quickstart, which installs what is missing first):
# `make demo` runs the matcher on the bundled examples, `make test` builds
# everything and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
DEMO_DIR := $(BUILD)/demo

.PHONY: all build configure configure-programs programs demo test clean bench

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DFDMATCH_WERROR=$(WERROR) \
	  -DFDMATCH_BUILD_TESTS=ON -DFDMATCH_BUILD_BENCH=ON >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The demo needs only the library and the two programs (and their man pages
# where help2man is): configured without the tests and benchmarks, it needs
# neither GoogleTest nor Google Benchmark, and builds everything that
# `cmake --install` installs.
configure-programs:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DFDMATCH_WERROR=$(WERROR) \
	  -DFDMATCH_BUILD_TESTS=OFF -DFDMATCH_BUILD_BENCH=OFF >/dev/null

programs: configure-programs
	cmake --build $(BUILD) -j $(JOBS)

demo: programs
	@rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	@cp examples/map.txt examples/candidates.txt $(DEMO_DIR)/
	@cd $(DEMO_DIR) && printf 'map.txt\ncandidates.txt\n' | ../fdmatch > console.log; \
	  status=$$?; \
	  echo "fdmatch exit status: $$status"; \
	  grep -E '^min mean squared error|end of program' console.log; \
	  echo "full console log: $(DEMO_DIR)/console.log ($$(wc -l < console.log) lines)"; \
	  echo "listing files:    $(DEMO_DIR)/*.dat"; \
	  [ $$status -eq 0 ] || exit $$status; \
	  ../fdmatch-tools svg map.txt candidates.txt -o matches.svg && \
	  echo "fdmatch-tools scores (robust fit, its default), best pair of each pass (pass,cand,map,scale,rotation,phase,score):" && \
	  ../fdmatch-tools scores map.txt candidates.txt | grep '^best' | cut -d, -f2- && \
	  echo "picture of the robust matches: $(DEMO_DIR)/matches.svg" && \
	  ../fdmatch-tools match $(CURDIR)/examples/islands/islands_map.geojson \
	    $(CURDIR)/examples/islands/islands_candidates.gpkg --map-id-field code \
	    --candidate-id-field label -o islands.gpkg && \
	  echo "twelve islands, which candidate is which (candidate,map,score):" && \
	  ../fdmatch-tools match $(CURDIR)/examples/islands/islands_map.geojson \
	    $(CURDIR)/examples/islands/islands_candidates.gpkg --map-id-field code \
	    --candidate-id-field label | cut -d, -f1-3 | tail -n +2 | paste -sd' ' && \
	  echo "candidates laid on the map, for any GIS: $(DEMO_DIR)/islands.gpkg" && \
	  ../fdmatch-tools svg $(CURDIR)/examples/islands/islands_map.geojson \
	    $(CURDIR)/examples/islands/islands_candidates.gpkg --layout grid --map-id-field code \
	    --candidate-id-field label -o islands.svg && \
	  echo "each island beside its candidate: $(DEMO_DIR)/islands.svg"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

# `make bench`: a Release build of its own, then docs/performance.md written
# from what the benchmarks print (the commit and the machine, the
# micro-benchmarks, the whole run at capacity and a 1 x 1 run, the catalogue
# matcher, the heap of a 40 x 40 against a 40 x 4 run). A quicker, rougher
# pass: `make bench BENCH_MIN_TIME=0.01 BENCH_REPEATS=1`. Against a build of
# another commit, paired runs by turns: BENCH_BASELINE=path/to/its/fdmatch
# adds the capacity run of both (bench/capacity_ab.sh);
# BENCH_BASELINE_TOOLS=path/to/its/fdmatch-tools adds a `fdmatch-tools
# match` of BENCH_MATCH_SIZE x BENCH_MATCH_SIZE outlines (5000) by both
# (bench/match_ab.sh; needs GDAL, python3 and GNU time). The catalogue
# growth table runs for BENCH_GROWTH_SIZES (add 100000 for the full table;
# it takes a while) and BENCH_GROWTH_RECTANGLES.
BENCH_BUILD ?= build-bench
BENCH_MIN_TIME ?= 0.2
BENCH_REPEATS ?= 3
BENCH_MATCH_SIZE ?= 5000
BENCH_GROWTH_SIZES ?= 1000 5000 20000 5000x500 50000x5000
BENCH_GROWTH_RECTANGLES ?= 1000 5000
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFDMATCH_BUILD_TESTS=OFF -DFDMATCH_WERROR=$(WERROR) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target fdmatch fdmatch_bench catalog_bench make_capacity_inputs measure_run literal_fdmatch \
	  fdmatch-tools
	BENCH_MIN_TIME=$(BENCH_MIN_TIME) BENCH_REPEATS=$(BENCH_REPEATS) BENCH_BASELINE=$(BENCH_BASELINE) \
	  BENCH_BASELINE_TOOLS=$(BENCH_BASELINE_TOOLS) BENCH_MATCH_SIZE=$(BENCH_MATCH_SIZE) \
	  BENCH_GROWTH_SIZES="$(BENCH_GROWTH_SIZES)" BENCH_GROWTH_RECTANGLES="$(BENCH_GROWTH_RECTANGLES)" \
	  bench/performance_report.sh $(BENCH_BUILD) docs/performance.md

# `make fuzz`: the libFuzzer targets of tests/fuzz, built with clang under
# ASan and UBSan in a tree of their own, each run for FUZZ_SECONDS; any
# finding fails.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
.PHONY: fuzz
fuzz:
	cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
