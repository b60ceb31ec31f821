# Thin wrapper over CMake. `make demo` and `make test` work on a fresh machine: both install what is missing.
JOBS ?= $(shell nproc)
QVMATH_WERROR ?= OFF
BUILD ?= build

.PHONY: all deps configure-release demo test release clang-test tsan-test bench bench-tool-memory bench-python docs fuzz \
        fuzz-build fuzz-smoke \
        clean format

all: release

deps:
	@scripts/install-deps.sh

configure-release: deps
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DQVMATH_WERROR=$(QVMATH_WERROR) > /dev/null

release: configure-release
	cmake --build $(BUILD)/release -j $(JOBS)

# Builds only the library and the command-line tool, not the tests, and runs the tool on the bundled sample
# files (NIST StRD data, a tone, a generated checkerboard) with the expected values beside its results.
demo: configure-release
	cmake --build $(BUILD)/release -j $(JOBS) --target qvmath-tool
	python3 examples/tool/demo.py $(BUILD)/release/tools/qvmath

# The C++ tests (label cpp) run again in the Release build with the vector kernels of every family forced
# onto the generic path and, where the processor has AVX-512, onto the AVX2 path, so that each path runs
# end to end on the machine (about 10 s of test time each).
test: release
	cd $(BUILD)/release && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/release && QVMATH_SIMD=generic ctest -L cpp --output-on-failure -j $(JOBS)
	if grep -qw avx512f /proc/cpuinfo 2>/dev/null; then \
	  cd $(BUILD)/release && QVMATH_SIMD=avx2 ctest -L cpp --output-on-failure -j $(JOBS); fi
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVMATH_SANITIZE=ON \
	      -DQVMATH_WERROR=$(QVMATH_WERROR) > /dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)

# The whole build and test suite under clang (Release), as `make test` does it under GCC.
clang-test: deps
	@scripts/install-deps.sh clang
	CXX=clang++ cmake -S . -B $(BUILD)/clang -DCMAKE_BUILD_TYPE=Release -DQVMATH_WERROR=$(QVMATH_WERROR) > /dev/null
	cmake --build $(BUILD)/clang -j $(JOBS)
	cd $(BUILD)/clang && ctest --output-on-failure -j $(JOBS)

# The multi-threaded test (every family at once on 8 threads) under ThreadSanitizer: only the library and
# that test are built. Any report fails the run.
tsan-test: deps
	@scripts/install-deps.sh clang libclang-rt-14-dev
	CXX=clang++ cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVMATH_SANITIZE_THREAD=ON \
	      -DQVMATH_BUILD_EXAMPLES=OFF -DQVMATH_WERROR=$(QVMATH_WERROR) > /dev/null
	TSAN_OPTIONS=halt_on_error=1 cmake --build $(BUILD)/tsan -j $(JOBS) --target test_threads test_image
	cd $(BUILD)/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) \
	      -R '^(threads\.|image\.Harris\.Threads)'

# Builds the benchmarks with the peer libraries, runs them (console output in run.log, results in run.json;
# FFTW's measured plans in a second process, run_fftw_measure.*; the transform plans again with every kernel
# forced onto AVX2 in a third, run_avx2.*), prints the table of time ratios qvmath / peer
# and writes it into docs/performance.md. Each benchmark runs BENCH_REPETITIONS times in random
# order and the fastest repetition counts, so that load from elsewhere on the machine distorts neither side.
BENCH_MIN_TIME ?= 0.05
BENCH_REPETITIONS ?= 5
bench: deps
	@scripts/install-deps.sh libbenchmark-dev libfftw3-dev libgsl-dev libeigen3-dev libopencv-dev python3
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DQVMATH_BUILD_BENCH=ON -DQVMATH_BUILD_TESTS=OFF \
	      -DQVMATH_BUILD_EXAMPLES=OFF > /dev/null
	cmake --build $(BUILD)/bench -j $(JOBS) --target qvmath-bench
	$(BUILD)/bench/bench/qvmath-bench --benchmark_min_time=$(BENCH_MIN_TIME) \
	      --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_enable_random_interleaving=true \
	      --benchmark_out=$(BUILD)/bench/run.json --benchmark_out_format=json > $(BUILD)/bench/run.log
	QVMATH_BENCH_FFTW_MEASURE=1 $(BUILD)/bench/bench/qvmath-bench --benchmark_min_time=$(BENCH_MIN_TIME) \
	      --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_enable_random_interleaving=true \
	      --benchmark_out=$(BUILD)/bench/run_fftw_measure.json --benchmark_out_format=json \
	      > $(BUILD)/bench/run_fftw_measure.log
	QVMATH_SIMD=avx2 $(BUILD)/bench/bench/qvmath-bench --benchmark_min_time=$(BENCH_MIN_TIME) \
	      --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_enable_random_interleaving=true \
	      --benchmark_filter='^fft_plan[a-z_]*_avx2/' \
	      --benchmark_out=$(BUILD)/bench/run_avx2.json --benchmark_out_format=json > $(BUILD)/bench/run_avx2.log
	python3 bench/report --page docs/performance.md $(BUILD)/bench/run.json $(BUILD)/bench/run_fftw_measure.json \
	      $(BUILD)/bench/run_avx2.json

# Peak memory of the tool and of its table reader on a table of 10^7 rows (some 200 MB, written once into the
# build directory), into docs/performance.md.
bench-tool-memory: deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DQVMATH_BUILD_BENCH=ON -DQVMATH_BUILD_TESTS=OFF \
	      -DQVMATH_BUILD_EXAMPLES=OFF > /dev/null
	cmake --build $(BUILD)/bench -j $(JOBS) --target qvmath-tool qvmath-read-table
	python3 bench/tool_memory.py $(BUILD)/bench/tools/qvmath --reader $(BUILD)/bench/bench/qvmath-read-table \
	      --page docs/performance.md

# The Python package against the same C++ calls and numpy, on one core; writes its table into docs/performance.md.
bench-python: configure-release
	cmake --build $(BUILD)/release -j $(JOBS) --target qvmath_python
	PYTHONPATH=$(BUILD)/release/python taskset -c 1 /usr/bin/python3 bench/python/bench_python.py \
	      --lib $(BUILD)/release/libqvmath.so --page docs/performance.md

docs: deps
	@scripts/install-deps.sh doxygen
	mkdir -p $(BUILD)/docs
	QVMATH_DOCS_OUT=$(BUILD)/docs doxygen docs/Doxyfile
	@if [ -s $(BUILD)/docs/warnings.log ]; then cat $(BUILD)/docs/warnings.log; exit 1; fi
	@echo "API reference: $(BUILD)/docs/html/index.html"

# libFuzzer targets under clang with ASan and UBSan: each runs for FUZZ_SECONDS (fuzz) or on FUZZ_RUNS inputs
# (fuzz-smoke, what CI runs).
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 3000
fuzz-build: deps
	@scripts/install-deps.sh clang libclang-rt-14-dev
	CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DQVMATH_BUILD_FUZZ=ON -DQVMATH_BUILD_TESTS=OFF \
	      -DQVMATH_BUILD_EXAMPLES=OFF -DQVMATH_BUILD_TOOLS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	fuzz/run.sh $(BUILD)/fuzz seconds $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	fuzz/run.sh $(BUILD)/fuzz runs $(FUZZ_RUNS)

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD)
