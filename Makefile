# Front door: `make demo` runs the matcher on the bundled examples, `make test`
# builds everything and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
DEMO_DIR := $(BUILD)/demo

.PHONY: all build demo test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DFDMATCH_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	@cp examples/map.txt examples/candidates.txt $(DEMO_DIR)/
	@cd $(DEMO_DIR) && printf 'map.txt\ncandidates.txt\n' | ../fdmatch > console.log; \
	  status=$$?; \
	  echo "fdmatch exit status: $$status"; \
	  grep -E '^min mean squared error|end of program' console.log; \
	  echo "full console log: $(DEMO_DIR)/console.log ($$(wc -l < console.log) lines)"; \
	  echo "listing files:    $(DEMO_DIR)/*.dat"; \
	  exit $$status

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
