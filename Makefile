# Root commands. `make test` and `make demo` install what is missing first.
JOBS ?= $(shell nproc)
LINUX_BUILD := build/linux
WINDOWS_BUILD := build/windows
FUZZ_BUILD := build/fuzz

.PHONY: all deps linux windows fuzz test test-linux test-windows test-fuzz demo clean

all: linux

deps:
	@scripts/install-deps.sh

# Everyday build: every test runs under AddressSanitizer and UndefinedBehaviorSanitizer.
linux: deps
	cmake -S . -B $(LINUX_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTRA_SANITIZE=ON
	cmake --build $(LINUX_BUILD) -j $(JOBS)

windows: deps
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTINTRA_BUILD_BENCH=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTINTRA_FUZZ=ON -DTINTRA_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_reply fuzz_receive

test-linux: linux
	cd $(LINUX_BUILD) && ctest --output-on-failure -j $(JOBS)

test-windows: windows linux
	scripts/test-windows.sh $(WINDOWS_BUILD) $(LINUX_BUILD)

test-fuzz: fuzz
	scripts/run-fuzz.sh $(FUZZ_BUILD)

test: test-linux test-windows test-fuzz

demo: deps
	cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTRA_BUILD_TESTS=OFF -DTINTRA_BUILD_BENCH=OFF
	cmake --build build/demo -j $(JOBS)
	scripts/demo.sh build/demo

clean:
	rm -rf build
