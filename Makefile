# A thin front over CMake and CTest. Every target sets up what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run guide bench sanitize fuzz install clean

all: build

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# TALVEX in a scratch folder seeded with the sample values of a new drawing.
run: build
	@mkdir -p run
	@cp autocad/talvex.dat run/talvex.dat
	@cd run && ../$(BUILD)/talvex/talvex

guide: build
	@$(BUILD)/talguide/talguide

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# The tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DTALVEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# The fuzz targets of fuzz/, built with clang, libFuzzer and the sanitizers in build-fuzz,
# each run for FUZZ_SECONDS, all at once; anything found fails the target.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = values key_decoder paircode talvex

fuzz:
	@TALVEN_NEED_CLANG=1 tools/deps.sh
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTALVEN_FUZZ=ON -DTALVEN_SANITIZE=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$(CURDIR)/fuzz/coverage_ignore.txt" >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-sanitize build-fuzz run
