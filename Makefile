# Thin wrapper over CMake.
#   make run       Release build (assertions off), then the self-check programs
#   make test      debug build with assertions, then every test through CTest
#   make sanitize  the test build under AddressSanitizer, LeakSanitizer and
#                  UndefinedBehaviorSanitizer (build-asan/), then every test
#   make install   Release build, installed under PREFIX (default /usr/local)
#   make bench     Release build of the benchmarks, then run them
#   make bench-callgrind  instructions per byte of each engine and workload
#   make tsan      ThreadSanitizer build of the thread stress test, then run it
#   make fuzz      clang build of the fuzz targets (build-fuzz/), each run for
#                  FUZZ_SECONDS
#   make fuzz-short  the same for about a minute each
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

# Any sanitizer report fails the test that caused it: leaks are checked at
# exit, undefined behaviour stops the program (the build also sets
# -fno-sanitize-recover).
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
               UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
               LSAN_OPTIONS=report_objects=1
# ctest arguments of the sanitizer run: the exhaustive tests (label large)
# run in make test only, which keeps the CI run within its time, and the
# sanitizer build leaves them out; `make sanitize SANITIZE_CTEST=` builds
# and runs them too.
SANITIZE_CTEST ?= -LE large
SANITIZE_LARGE = $(if $(findstring large,$(SANITIZE_CTEST)),OFF,ON)
FUZZ_SECONDS ?= 600

.PHONY: all build run test test-build sanitize sanitize-build install bench bench-build \
        bench-callgrind tsan parser clean fuzz fuzz-build fuzz-short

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

sanitize-build:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON \
	  -DTARVO_LARGE_TESTS=$(SANITIZE_LARGE)
	cmake --build build-asan -j $(JOBS)

# The thread-safety leg runs after the sanitizer suite.
sanitize: sanitize-build
	cd build-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) $(SANITIZE_CTEST)
	$(MAKE) tsan

# Only the libraries are needed for the installation.
install:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target tarvo tarvo_static
	cmake --install build --prefix $(PREFIX)

bench-build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARVO_BENCH=ON
	cmake --build build -j $(JOBS)

bench: bench-build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

bench-callgrind: bench-build
	@bash bench/callgrind.sh build

tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTARVO_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target thread_stress_test
	build-tsan/tests/threads/thread_stress_test

fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	@bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

fuzz-short:
	FUZZ_SEED=1 $(MAKE) fuzz FUZZ_SECONDS=60

clean:
	rm -rf build build-test build-asan build-tsan build-fuzz
