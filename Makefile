# A thin front over CMake and CTest. Every target sets up what it needs first
# (tools/deps.sh, by need) and shows the build and the test results, not make's and
# CMake's own chatter. A plain `make` builds the two programs, as `make run`, `make guide`
# and `make install` do, in $(PROGRAMS_BUILD) without the tests; the tests, the
# sanitizers, the benchmarks and the fuzzers build in folders of their own, where
# warnings are errors (TALVEN_WERROR), so that a newer compiler's new warning stops a
# developer, never a user.
BUILD ?= build
PROGRAMS_BUILD ?= build-programs
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

# The sub-makes of CMake's build would otherwise each say which folder they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build programs test run guide bench sanitize fuzz \
        install uninstall deb clean

all: programs

deps:
	@tools/deps.sh test

# cmake_configure(BUILD_DIR, CMAKE_OPTIONS): the install prefix, the options, CMAKE_FLAGS.
cmake_configure = cmake -S . -B $(1) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(2) $(CMAKE_FLAGS) >/dev/null

# What the tests need is installed and the tests are built, warnings as errors.
configure: deps
	@$(call cmake_configure,$(BUILD),-DTALVEN_WERROR=ON -DBUILD_TESTING=ON)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --progress -j $(JOBS)

# The two programs only, with what building them needs.
programs:
	@tools/deps.sh build
	@$(call cmake_configure,$(PROGRAMS_BUILD),-DBUILD_TESTING=OFF)
	@cmake --build $(PROGRAMS_BUILD) -j $(JOBS) --target talvex talguide

# TALVEX in a scratch folder seeded with the sample values of a new drawing.
run: programs
	@mkdir -p run
	@cp autocad/talvex.dat run/talvex.dat
	@cd run && ../$(PROGRAMS_BUILD)/talvex/talvex

guide: programs
	@$(PROGRAMS_BUILD)/talguide/talguide

# Into PREFIX (the man pages name it), under DESTDIR when it is set, the programs
# stripped. The install's manifest, in PREFIX's share/talven/ and so outside the build
# folders, lists every file with its contents and every folder the install made;
# uninstall, with the same DESTDIR and PREFIX, removes those files only while they are
# still the ones installed, and then the folders once they are empty.
INSTALL_MANIFEST = DESTDIR="$(DESTDIR)" tools/install_manifest.sh

install: programs
	@$(INSTALL_MANIFEST) install "$(PREFIX)" $(PROGRAMS_BUILD)/install_manifest.txt \
	  cmake --install $(PROGRAMS_BUILD) --strip

uninstall:
	@$(INSTALL_MANIFEST) uninstall "$(PREFIX)"

bench:
	@tools/deps.sh bench
	@$(MAKE) build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# The tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DTALVEN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# The fuzz targets of fuzz/, built with clang, libFuzzer and the sanitizers in build-fuzz,
# each run for FUZZ_SECONDS, all at once; anything found fails the target.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = values key_decoder paircode talvex dxf

fuzz:
	@tools/deps.sh fuzz
	@$(call cmake_configure,build-fuzz,-DTALVEN_WERROR=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTALVEN_FUZZ=ON -DTALVEN_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$(CURDIR)/fuzz/coverage_ignore.txt")
	@cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The Debian package and its source package, built from a clean clone of the committed
# HEAD into build-deb/ with dpkg-buildpackage (its log: build-deb/build.log), then both
# checked by lintian.
deb:
	@tools/deps.sh deb
	@git diff --quiet HEAD -- || echo "make deb: uncommitted changes are not in the package"
	@rm -rf build-deb && mkdir -p build-deb
	@git clone -q --no-hardlinks . build-deb/talven
	@cd build-deb/talven && dpkg-buildpackage -us -uc -j$(JOBS) >../build.log 2>&1 \
	  || { tail -40 ../build.log; echo "make deb: dpkg-buildpackage failed (build-deb/build.log)"; exit 1; }
	@grep -E '^[0-9]+% tests passed|^Total Test time' build-deb/build.log || true
	@cd build-deb && ls -l *.deb *.dsc *.tar.* && lintian --fail-on error,warning --display-info --info *.changes

clean:
	rm -rf build build-programs build-sanitize build-fuzz build-deb run
