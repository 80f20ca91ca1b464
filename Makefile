# The project's commands. `make test` and `make demo` install what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all test demo bench fuzz clean deps-test deps-demo deps-bench

all: test

deps-test:
	@scripts/install-deps test

deps-demo:
	@scripts/install-deps demo

deps-bench:
	@scripts/install-deps bench

test: deps-test
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

demo: deps-demo
	cmake --preset release -DGLEANER_BUILD_TESTS=OFF
	cmake --build --preset release -j $(JOBS) --target gleaner-demo
	./build/release/demo/gleaner-demo

# FUZZ_SECONDS per target (default 60), FUZZ_JOBS parallel workers (default 1).
fuzz:
	@scripts/install-deps fuzz
	fuzz/run

# BENCH_ARGS go to the benchmark program, e.g. BENCH_ARGS=--benchmark_filter=html.
bench: deps-bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	./build/bench/bench/gleaner-bench $(BENCH_ARGS)

clean:
	rm -rf build
