# SPDX-License-Identifier: MIT
# The two commands of the README: `make run` plays, `make test` tests.
# Each installs what is missing, configures and builds first.

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-sanitize

.PHONY: run test test-sanitize build deps bench clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/pelmaroo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DPELMAROO_SANITIZE=ON -DPELMAROO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

test-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/pelmaroo_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
