# make demo   - sets up the machine, builds, and runs the sensor against the
#               bundled stand-in SAP system.
# make check  - sets up the machine, builds both targets and runs every test.

JOBS ?= $(shell nproc)
NATIVE := build/native
ASAN := build/native-asan
WINDOWS := build/windows

.PHONY: all setup build native asan windows check demo clean

all: build

setup:
	@scripts/setup.sh

native:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

asan:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON \
	  -DQUILLMARK_WINDOWS_BIN=$(CURDIR)/$(WINDOWS)/bin >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

windows:
	cmake -S . -B $(WINDOWS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(WINDOWS) -j $(JOBS)

build: setup native asan windows

check: build
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# With Wine installed the demo also builds the Windows tree and runs
# quillmark.exe in a folder laid out like the monitor's probe.
demo: setup native
	@if command -v wine >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory windows && scripts/demo.sh $(NATIVE)/bin $(WINDOWS)/bin; \
	else \
	  scripts/demo.sh $(NATIVE)/bin; \
	fi

clean:
	rm -rf build
