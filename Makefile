# Thin wrapper over CMake.
#   make run    Release build (assertions off), then the self-check programs
#   make test   debug build with assertions, then every test through CTest
#   make bench  Release build of the benchmarks, then run them
#   make bench-callgrind  instructions per byte of each engine and workload
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-build bench bench-build bench-callgrind parser clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

run: build
	@bash scripts/run-selfchecks build

test-build:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-test -j $(JOBS)

test: test-build
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench-build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARVO_BENCH=ON
	cmake --build build -j $(JOBS)

bench: bench-build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

bench-callgrind: bench-build
	@bash bench/callgrind.sh build

clean:
	rm -rf build build-test
