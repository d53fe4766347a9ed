# The front door: `make build`, `make run`, `make test`, `make bench`, `make fuzz`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps-build deps-test build run run-islands run-koza test fuzz bench format format-check clean

# What a target needs and the machine lacks is installed from Debian's
# packages first (.ci/install-deps), so a fresh machine runs every test.
deps-build:
	.ci/install-deps build

deps-test:
	.ci/install-deps test

# The program alone. A new build folder is configured without the tests, so
# that building and running need no GoogleTest; `make test` turns them on.
build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DVORLO_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target vorlo

# Runs examples/ant/$(2) in a fresh runs/$(1)/ folder with the progress on
# the console; the run ends with its best individual and its files.
define run_example
	rm -rf runs/$(1) && mkdir -p runs/$(1)
	cd runs/$(1) && ../../$(BUILD)/vorlo -f ../../examples/ant/$(2) -p output.progress=on
endef

run: build
	$(call run_example,santafe,santafe.params)

run-islands: build
	$(call run_example,islands,islands.params)

run-koza: build
	$(call run_example,koza,koza.params)

test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLO_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_TIME seconds, built with clang and the sanitizers.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
fuzz: deps-test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLO_FUZZ=ON -DVORLO_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_TIME)

# The benchmarks, in a Release build of their own; prints the figures and the
# target ratios. BENCH_ARGS go to the benchmark program (e.g.
# BENCH_ARGS=--benchmark_filter=interpreter).
BENCH_BUILD ?= build-bench
bench: deps-test
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLO_BENCH=ON -DVORLO_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vorlo_bench
	$(BENCH_BUILD)/bench/vorlo_bench $(BENCH_ARGS)

# The layout of every C++ file is the one .clang-format describes: `make
# format` applies it, `make format-check` (run by CI) lists the files that
# differ and fails.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format: deps-test
	clang-format -i $(FORMAT_FILES)

format-check: deps-test
	@clang-format --dry-run -Werror $(FORMAT_FILES) && echo "every file is laid out as .clang-format says"

clean:
	rm -rf $(BUILD)
