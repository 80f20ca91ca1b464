# The project's commands. `make test` and `make demo` install what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all test demo bench fuzz python clean deps-test deps-demo deps-bench deps-python

all: test

deps-test:
	@scripts/install-deps test

deps-demo:
	@scripts/install-deps demo

deps-bench:
	@scripts/install-deps bench

deps-python:
	@scripts/install-deps python

test: deps-test
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

# Where no display is set, says how to run it instead, before anything is installed or built.
demo:
	@scripts/check-display
	@scripts/install-deps demo
	cmake --preset release -DGLEANER_BUILD_TESTS=OFF
	cmake --build --preset release -j $(JOBS) --target gleaner-demo
	./build/release/demo/gleaner-demo

# The Python module built in place (python/gleaner), then its tests.
python: deps-python
	cmake --preset python
	cmake --build --preset python -j $(JOBS) --target gleaner-python-tests

# FUZZ_SECONDS per target (default 60), FUZZ_JOBS parallel workers (default 1).
fuzz:
	@scripts/install-deps fuzz
	fuzz/run

# bench/RESULTS.md is written from the run's JSON by bench/make_results.py. BENCH_ARGS go to the
# benchmark program, e.g. BENCH_ARGS=--benchmark_filter=html; a run with BENCH_ARGS is partial and
# writes build/bench/results/RESULTS.md instead. BENCH_MIN_TIME: seconds each small row runs.
BENCH_MIN_TIME ?= 0.1
BENCH_RESULTS = build/bench/results
bench: deps-bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@mkdir -p $(BENCH_RESULTS) && rm -f $(BENCH_RESULTS)/bench.json $(BENCH_RESULTS)/python.json
	./build/bench/bench/gleaner-bench --benchmark_min_time=$(BENCH_MIN_TIME) \
	  --benchmark_out=$(BENCH_RESULTS)/bench.json --benchmark_out_format=json $(BENCH_ARGS)
	@if [ -f build/python/CMakeCache.txt ]; then \
	  GLEANER_BENCH_JSON="$(abspath $(BENCH_RESULTS))/python.json" \
	  cmake --build --preset python --target gleaner-python-bench; \
	else echo "bench: no Python figures (make python builds the module)"; fi
	python3 bench/make_results.py $(BENCH_RESULTS)/bench.json --python $(BENCH_RESULTS)/python.json \
	  --output $(if $(strip $(BENCH_ARGS)),$(BENCH_RESULTS)/RESULTS.md,bench/RESULTS.md)

clean:
	rm -rf build
