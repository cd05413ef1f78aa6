# make demo   - sets up the machine, builds, and runs the sensor against the
#               bundled stand-in SAP system.
# make check  - sets up the machine, builds every tree (native, native with
#               AddressSanitizer and with ThreadSanitizer, Windows 64- and
#               32-bit, fuzz) and runs every test,
#               and each fuzz target for a few seconds.
# make fuzz   - runs each fuzz target for FUZZ_SECONDS (at most FUZZ_PARALLEL
#               at a time; FUZZ_TARGETS names some): make fuzz FUZZ_SECONDS=600
# make dist   - builds both Windows trees and packs them as the archives for
#               the probes, dist/quillmark-VERSION-windows-x64.zip and -x86.zip,
#               with dist/SHA256SUMS.
# make bench  - measures the sensor against the floor client (bench/), natively
#               and under Wine, and prints the table (not part of check);
#               BASELINE="REF ..." measures the sensor of each commit REF beside it.

JOBS ?= $(shell nproc)
# The builds below run make inside make: without this each of them names
# every directory it enters and leaves.
MAKEFLAGS += --no-print-directory
NATIVE := build/native
ASAN := build/native-asan
TSAN := build/native-tsan
WINDOWS := build/windows
WINDOWS32 := build/windows32
FUZZ := build/fuzz
FUZZ_SECONDS ?= 180
FUZZ_PARALLEL ?= 4
FUZZ_TARGETS ?=

.PHONY: all setup build native asan tsan windows windows32 fuzzers check fuzz demo bench dist clean

all: build

setup:
	@scripts/setup.sh

native:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

asan:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON \
	  -DQUILLMARK_WINDOWS_BIN=$(CURDIR)/$(WINDOWS)/bin -DQUILLMARK_WINDOWS32_BIN=$(CURDIR)/$(WINDOWS32)/bin \
	  -DQUILLMARK_FUZZ_BIN=$(CURDIR)/$(FUZZ)/bin -DQUILLMARK_TSAN_BIN=$(CURDIR)/$(TSAN)/bin \
	  >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

# ThreadSanitizer: the programs the bridge's fault cases run, which the
# tests of the sanitizer tree above run under it (e2e_bridge_tsan).
tsan:
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_TSAN=ON >/dev/null
	cmake --build $(TSAN) -j $(JOBS) --target quillmark quillmark-profile sapsim rfc32_bridge \
	  sapnwrfc sapnwrfc_faulty

windows:
	cmake -S . -B $(WINDOWS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(WINDOWS) -j $(JOBS)

# The same for 32-bit Windows, for probes with the vendor's 32-bit library.
windows32:
	cmake -S . -B $(WINDOWS32) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake >/dev/null
	cmake --build $(WINDOWS32) -j $(JOBS)

# The fuzz targets: clang with libFuzzer, AddressSanitizer and UBSan, a tree
# of its own (the other trees need no clang).
fuzzers: setup
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUILLMARK_FUZZ=ON >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)

build: setup native asan tsan windows windows32

# The tests include a few seconds of each fuzz target (fuzz_briefly).
check: build fuzzers
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

fuzz: fuzzers
	python3 tests/fuzz/run_fuzz.py --bin $(FUZZ)/bin --seconds $(FUZZ_SECONDS) \
	  --parallel $(FUZZ_PARALLEL) --work $(FUZZ)/run $(FUZZ_TARGETS)

# With Wine installed the demo also builds the Windows tree and runs
# quillmark.exe in a folder laid out like the monitor's probe.
demo: setup native
	@if command -v wine >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory windows && scripts/demo.sh $(NATIVE)/bin $(WINDOWS)/bin; \
	else \
	  scripts/demo.sh $(NATIVE)/bin; \
	fi

# make bench BASELINE="REF ..." also builds the sensor of each commit REF and
# measures it beside the current one, in the same run.
bench: setup native windows
	@scripts/setup.sh bench
	@$(foreach ref,$(BASELINE),bench/build_baseline.sh $(ref) build/bench-baseline/$(ref) &&) true
	python3 bench/run_bench.py --native-bin $(NATIVE)/bin --windows-bin $(WINDOWS)/bin --top 12 \
	  $(foreach ref,$(BASELINE),--baseline build/bench-baseline/$(ref))
	python3 bench/multi_system_bench.py --native-bin $(NATIVE)/bin --windows-bin $(WINDOWS)/bin \
	  $(foreach ref,$(BASELINE),--baseline build/bench-baseline/$(ref))

dist: setup windows windows32
	python3 scripts/make_dist.py --windows-bin $(WINDOWS)/bin --windows32-bin $(WINDOWS32)/bin \
	  --out dist

clean:
	rm -rf build dist
