# The front door: `make build`, `make run`, `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps-build deps-test build run run-islands test fuzz bench clean

# What a target needs and the machine lacks is installed from Debian's
# packages first (.ci/install-deps), so a fresh machine runs every test.
deps-build:
	.ci/install-deps build

deps-test:
	.ci/install-deps test

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Runs examples/ant/$(2) in a fresh runs/$(1)/ folder, then says where the
# reports are and shows the best of run.
define run_example
	rm -rf runs/$(1) && mkdir -p runs/$(1)
	cd runs/$(1) && ../../$(BUILD)/vorlo -f ../../examples/ant/$(2)
	@echo
	@echo "reports: runs/$(1)/vorlo.sys .gen .prg .stt .bst .his"
	@echo
	@sed -n '/^=== BEST-OF-RUN ===$$/,/^ *hits: /p' runs/$(1)/vorlo.bst
endef

run: build
	$(call run_example,santafe,santafe.params)

run-islands: build
	$(call run_example,islands,islands.params)

test: deps-test build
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

clean:
	rm -rf $(BUILD)
