# The front door: `make build`, `make run`, `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: build run test fuzz clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	rm -rf runs/santafe && mkdir -p runs/santafe
	cd runs/santafe && ../../$(BUILD)/vorlo -f ../../examples/ant/santafe.params

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_TIME seconds, built with clang and the sanitizers.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLO_FUZZ=ON -DVORLO_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_TIME)

clean:
	rm -rf $(BUILD)
