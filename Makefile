# SPDX-License-Identifier: MIT
# The two commands of the README: `make run` plays, `make test` tests.
# Each installs what is missing, configures and builds first.

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10
# One fuzz target per reader of outside bytes, one line each; a target is
# also named in fuzz/CMakeLists.txt and given seeds in fuzz/fuzz_seeds.cpp.
FUZZ_TARGETS := fuzz_image
FUZZ_TARGETS += fuzz_thumbnail
FUZZ_TARGETS += fuzz_jig
FUZZ_TARGETS += fuzz_compound
FUZZ_TARGETS += fuzz_prefs
FUZZ_TARGETS += fuzz_rsrc
FUZZ_TARGETS += fuzz_archive
FUZZ_TARGETS += fuzz_datfile
FUZZ_TARGETS += fuzz_sound
FUZZ_TARGETS += fuzz_record

.PHONY: run test test-sanitize test-tsan build deps bench fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The game alone: the tests and benchmarks are built by `make test`.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target game
	$(BUILD)/pelmaroo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DPELMAROO_SANITIZE=ON -DPELMAROO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

test-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Every test under ThreadSanitizer, run by CTest as `make test` runs them:
# the threaded ones are the point (the class library's monitors and
# threads, the main task's queue and blocking calls, the preferences' and
# the options store's writers, the mixer's output thread, the canvas and its
# threads, the loader, a tiny game end to end on a virtual display), and the
# others cost seconds.
$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DPELMAROO_TSAN=ON -DPELMAROO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

# ThreadSanitizer's runtime cannot live with the address-space randomisation
# of recent kernels, so its programs (the build's tools too) run without it;
# the setting passes on to every program CTest starts.
NO_ASLR := setarch $(shell uname -m) -R
test-tsan: deps $(TSAN_BUILD)/build.ninja
	$(NO_ASLR) cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		$(NO_ASLR) ctest --output-on-failure -j $(JOBS)

# The benchmarks run on a virtual display: the frames' on the screen, and
# the program's own, which run it whole.
bench: build
	scripts/with-xvfb $(BUILD)/bench/pelmaroo_bench
	scripts/with-xvfb $(BUILD)/bench/pelmaroo_program_bench

# Runs each fuzz target for FUZZ_SECONDS on a corpus that starts from
# generated seeds and the kept findings. A crash input lands in
# tests/data/fuzz/<target>/, where `make test` replays it from then on; a
# time-out only when it repeats on its own (scripts/fuzz). Every target runs
# whatever the others find.
$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DPELMAROO_FUZZ=ON \
		-DPELMAROO_TESTS=OFF -DPELMAROO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_seeds $(FUZZ_TARGETS)
	FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# A sheet of every image of the data file, and the screens composed from
# them at 1024 x 768 and 640 x 480, to review the art.
.PHONY: contact-sheet
contact-sheet: build
	assets/tools/contact-sheet $(BUILD)/assets/rsrc/datfile.txt $(BUILD)/Resources $(BUILD)/contact-sheet.png
	assets/tools/mockups $(BUILD)/assets/rsrc/datfile.txt $(BUILD)/Resources $(BUILD)/mockups

# Every screen of the game as the real program draws it, at 1024 x 768 and
# 640 x 480, into $(BUILD)/screenshots/<size>/<screen>.png for people to
# look at; one run of the program per size on a virtual display. The
# gallery as the game first opens on a 1024 x 768 screen under a window
# manager, the whole screen, goes to $(BUILD)/screenshots/managed-1024x768/. Every
# alert of the game, as the player gets it, goes to
# $(BUILD)/screenshots/alert/<size>/<alert>.png: the whole screen with the
# alert up, on a bare display and under a window manager (managed-<size>).
.PHONY: screenshots
screenshots: build
	PELMAROO_RESOURCES=$(abspath $(BUILD))/Resources PELMAROO_SCREENSHOTS=$(abspath $(BUILD))/screenshots \
		SDL_AUDIODRIVER=dummy scripts/with-xvfb \
		$(BUILD)/tests/game_tests --gtest_filter='Screenshots.*'
	PELMAROO_RESOURCES=$(abspath $(BUILD))/Resources PELMAROO_SCREENSHOTS=$(abspath $(BUILD))/screenshots \
		SDL_AUDIODRIVER=dummy scripts/with-xvfb -s "-screen 0 1024x768x24" \
		$(BUILD)/tests/game_tests --gtest_filter='WindowManagerRun.TheFirstWindow*'
	for size in 1024x768 640x480; do \
		PELMAROO_RESOURCES=$(abspath $(BUILD))/Resources \
			PELMAROO_SCREENSHOTS=$(abspath $(BUILD))/screenshots/alert/$$size \
			scripts/with-xvfb -s "-screen 0 $${size}x24" \
			$(BUILD)/tests/window_tests --gtest_filter='AlertOnScreen.EveryAlert*' || exit 1; \
		PELMAROO_RESOURCES=$(abspath $(BUILD))/Resources PELMAROO_WINDOW_MANAGER=openbox \
			PELMAROO_SCREENSHOTS=$(abspath $(BUILD))/screenshots/alert/managed-$$size \
			scripts/with-xvfb -s "-screen 0 $${size}x24" \
			sh -c 'openbox >/dev/null 2>&1 & exec "$$0" "$$@"' \
			$(BUILD)/tests/window_tests --gtest_filter='AlertOnScreen.EveryAlert*' || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
