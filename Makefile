# Root commands. Each build first installs the Debian packages it needs (scripts/install-deps.sh).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
LINUX_BUILD := build/linux
WINDOWS_BUILD := build/windows
FUZZ_BUILD := build/fuzz
RELEASE_BUILD := build/release

# The builds run their own steps in parallel (JOBS); the package installs must not overlap.
.NOTPARALLEL:
.PHONY: all release install demo linux windows fuzz test test-linux test-windows test-fuzz \
  fuzz-corpus deps-test clean

all: linux

# What a user runs and installs: optimised, no sanitizers, no tests (cmake/release.cmake).
release:
	@scripts/install-deps.sh build
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -C cmake/release.cmake -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

install: release
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX)

demo: release
	scripts/demo.sh $(RELEASE_BUILD)

# Everyday build: every test runs under AddressSanitizer and UndefinedBehaviorSanitizer.
linux:
	@scripts/install-deps.sh linux
	cmake -S . -B $(LINUX_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTRA_SANITIZE=ON
	cmake --build $(LINUX_BUILD) -j $(JOBS)

windows:
	@scripts/install-deps.sh windows
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTINTRA_BUILD_BENCH=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

fuzz:
	@scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTINTRA_FUZZ=ON -DTINTRA_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_reply fuzz_measurement fuzz_receive fuzz_registry

# A test that builds a tree of its own (the client package) builds it with JOBS too.
test-linux: linux
	cd $(LINUX_BUILD) && CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) ctest --output-on-failure -j $(JOBS)

test-windows: windows linux
	scripts/test-windows.sh $(WINDOWS_BUILD) $(LINUX_BUILD)

# Fuzzes from the kept corpus; what it finds stays in $(FUZZ_BUILD)/fuzz-work.
test-fuzz: fuzz
	scripts/run-fuzz.sh $(FUZZ_BUILD)

# Fuzzes, then replaces tests/fuzz/corpus/ with the minimised union of it and what was found.
fuzz-corpus: fuzz
	scripts/run-fuzz.sh --update-corpus $(FUZZ_BUILD)

# Everything at once first, so that a fresh machine runs one install.
test: deps-test test-linux test-windows test-fuzz

deps-test:
	@scripts/install-deps.sh test

clean:
	rm -rf build
