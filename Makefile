# Thin wrapper over CMake.
#   make run    Release build (assertions off), then the self-check programs
#   make test   debug build with assertions, then every test through CTest
#   make bench  Release build of the benchmarks, then run them
#   make tsan   ThreadSanitizer build of the thread stress test, then run it
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-build bench tsan parser clean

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

tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTARVO_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target thread_stress_test
	build-tsan/tests/threads/thread_stress_test

clean:
	rm -rf build build-test build-tsan
