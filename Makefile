# SPDX-License-Identifier: MIT
# The two commands of the README: `make run` plays, `make test` tests.
# Each installs what is missing, configures and builds first.

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_image fuzz_jig

.PHONY: run test test-sanitize build deps bench fuzz clean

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

# Runs each fuzz target for FUZZ_SECONDS on a corpus that starts from
# generated seeds and the kept findings. A crash input lands in
# tests/data/fuzz/<target>/, where `make test` replays it from then on.
$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DPELMAROO_FUZZ=ON \
		-DPELMAROO_TESTS=OFF -DPELMAROO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_seeds $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t tests/data/fuzz/$$t && \
		$(FUZZ_BUILD)/fuzz/fuzz_seeds $$t $(FUZZ_BUILD)/corpus/$$t && \
		echo "fuzz: $$t for $(FUZZ_SECONDS) s" && \
		$(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
			-artifact_prefix=tests/data/fuzz/$$t/ \
			$(FUZZ_BUILD)/corpus/$$t tests/data/fuzz/$$t || exit 1; \
	done

# A sheet of every image of the data file, and the screens composed from
# them at 1024 x 768 and 640 x 480, to review the art.
.PHONY: contact-sheet
contact-sheet: build
	assets/tools/contact-sheet $(BUILD)/assets/rsrc/datfile.txt $(BUILD)/Resources $(BUILD)/contact-sheet.png
	assets/tools/mockups $(BUILD)/assets/rsrc/datfile.txt $(BUILD)/Resources $(BUILD)/mockups

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
