# Thin wrapper over CMake.
#   make run    Release build (assertions off), then the self-check programs
#   make test   debug build with assertions, then every test through CTest
#   make bench  Release build of the benchmarks, then run them
#   make fuzz   clang build of the fuzz targets, each run for FUZZ_SECONDS
#   make fuzz-short  the same for about a minute each
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 600

.PHONY: all build run test test-build bench parser clean fuzz fuzz-build fuzz-short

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

bench:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARVO_BENCH=ON
	cmake --build build -j $(JOBS)
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	@bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=60

clean:
	rm -rf build build-test build-fuzz
