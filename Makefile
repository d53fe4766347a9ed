# The front door: `make build`, `make run`, `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: build run test clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	rm -rf runs/santafe && mkdir -p runs/santafe
	cd runs/santafe && ../../$(BUILD)/vorlo -f ../../examples/ant/santafe.params

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
