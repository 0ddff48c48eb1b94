# The two commands of the README: `make demo` and `make test`.
# `make sanitize` runs the tests under AddressSanitizer + UndefinedBehaviorSanitizer; `make bench` the benchmarks;
# `make fuzz` the fuzz targets for FUZZ_SECONDS.
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: demo test stress sanitize tsan install-plugin bench deps bench-deps build clean fuzz fuzz-deps screenshots

deps:
	scripts/setup-deps build

bench-deps:
	scripts/setup-deps build bench

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/tools/tolvanek-demo
	mkdir -p out
	python3 tools/make-test-phrase.py out/test-phrase.wav
	$(BUILD)/tools/tolvanek-render --set pitch=-3 out/test-phrase.wav out/test-phrase-down-3.wav
	$(BUILD)/tools/tolvanek-render --set mode=Oct --set octave=50 out/test-phrase.wav out/test-phrase-octave-up.wav
	$(BUILD)/tools/tolvanek-render --set harmony=On --set key=E --set scale=Major --set voice_1=4 --set voice_2=7 \
		out/test-phrase.wav out/test-phrase-harmony.wav

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests of two processes on one preset folder at their full counts (3,000 saves per process).
stress: build
	TOLVANEK_STRESS=1 $(BUILD)/tests/test_effect --gtest_filter='UserBankProcesses.*'

sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTOLVANEK_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The threaded tests under ThreadSanitizer: the shell (registry, busy instance, the controller's own
# timer thread, the soak of the real program under every host thread), the user bank, the preset store
# and rand, the draw section beside the audio thread. Any report fails the run.
TSAN_VST3 = RegistryConcurrency.*:ProcessBusy.*:Registry.*:BusyCall.*:WaitingLock.*:HostSync.WithoutRunLoop*:ThreadsSoak.*
TSAN_EFFECT = UserBank.TwoInstancesOnTwoThreads*
TSAN_RUNTIME = MathBuiltins.FirstRandOfAFreshThread*:MathBuiltins.ConcurrentCallers*:PresetStore.Concurrent*
TSAN_INTERFACE = DrawSectionThreads.*
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_vst3 test_effect test_runtime test_interface
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/test_vst3 --gtest_filter='$(TSAN_VST3)'
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/test_effect --gtest_filter='$(TSAN_EFFECT)'
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/test_runtime --gtest_filter='$(TSAN_RUNTIME)'
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/test_interface --gtest_filter='$(TSAN_INTERFACE)'

# Draws every screenshot of the interface headless into docs/screenshots/ (editor-in-ardour.png is taken
# in a real host by tools/editor-shot-in-ardour.sh).
screenshots: build
	$(BUILD)/tools/tolvanek-screens docs/screenshots --bits 6

# Copies the built bundle to the user's VST3 folder.
install-plugin: build
	mkdir -p $(HOME)/.vst3
	rm -rf $(HOME)/.vst3/TOLVANEK.vst3
	cp -R $(BUILD)/TOLVANEK.vst3 $(HOME)/.vst3/

# The benchmarks in a build folder of their own, so that the test build never needs their libraries.
bench: bench-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANEK_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# The state chunk reader and the user bank under libFuzzer for FUZZ_SECONDS (clang from Debian, in its own
# configuration); the corpus stays in $(FUZZ_BUILD)/corpus between runs.
fuzz-deps:
	scripts/setup-deps build fuzz

fuzz: fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DTOLVANEK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_state_bank
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/fuzz/fuzz_state_bank -max_total_time=$(FUZZ_SECONDS) -timeout=10 $(FUZZ_BUILD)/corpus fuzz/seeds

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
