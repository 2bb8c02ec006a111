# Set-up on a fresh Debian machine is `make run` (the editor) or `make test`;
# everything they need is installed by scripts/install-deps.
JOBS     ?= $(shell nproc)
BUILD    ?= build
SANITIZE ?= build-sanitize
RELEASE  ?= build-release
TSAN     ?= build-tsan
# The main build compiles each target's sources in batches (CMake's unity
# build), about a third of the CPU time of one compile per source; names in
# unnamed namespaces must then differ between the files of one target.
# UNITY=OFF (or SANITIZE_UNITY=OFF for the sanitizer builds) compiles one
# source at a time.
UNITY          ?= ON
SANITIZE_UNITY ?= ON
# Optimised builds carry line tables only: enough for backtraces and sanitizer
# reports at two thirds of the compile time of full debug sections.
# DEBUG_INFO=-g gives a debugger the variables too.
DEBUG_INFO ?= -g1
OPTIMISED  = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" \
             -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG"
CONFIGURE          = cmake -S . -G Ninja -DCMAKE_UNITY_BUILD=$(UNITY) $(OPTIMISED)
SANITIZE_CONFIGURE = cmake -S . -G Ninja -DCMAKE_UNITY_BUILD=$(SANITIZE_UNITY) $(OPTIMISED)

.PHONY: deps configure build run install test sanitize tsan bench-build bench clean

# Opens the editor; launch options go in ARGS, e.g. make run ARGS="--open trip.json".
# Without a display it runs a headless demonstration and prints what it wrote.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vexa-editor make_camera_clip
	scripts/run-editor $(BUILD)/app/vexa-editor $(BUILD)/tools/make_camera_clip $(ARGS)

# The editor, its desktop entry and icon under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target vexa-editor
	cmake --install $(BUILD) --prefix $(PREFIX) --component editor

deps:
	scripts/install-deps

configure: deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the tests run: the test programs and the editor they launch.
# Benchmarks and tools are built by `make build` and `make bench-build`.
test: configure
	cmake --build $(BUILD) -j $(JOBS) --target unit_tests vexa-editor
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Library, platform and application tests, the main window's random-input
# soak among them, under AddressSanitizer and UBSan.
LEAK_CHECK = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp
sanitize-configure: deps
	$(SANITIZE_CONFIGURE) -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON

sanitize: sanitize-configure
	cmake --build $(SANITIZE) -j $(JOBS) --target unit_tests
	ASAN_OPTIONS=detect_leaks=1 $(LEAK_CHECK) ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS) \
		-L 'library|platform|app'

# The media, image, drawing and worker pool tests, the library's render,
# widget and engine tests and every application test program under
# ThreadSanitizer: the player, frame source, export session, row bands, text
# layout, overlays drawn on the pool, the engine scoring, and the app's task
# pools, replies, sound output, previews, post renders, engine reads and
# re-tunes, Compare's alignment and the mark players' builds are where threads
# share data. Two tests are left out: the bad-file table reads large files on
# one thread, and the killed writers run in programs killed at random; both
# take minutes here, and AddressSanitizer runs them.
empty :=
space := $(empty) $(empty)
TSAN_APP  = $(shell ls $(CURDIR)/tests/app | grep -vx support | tr A-Z a-z)
TSAN_SKIP = BadFiles.EveryStoredFileIsReadWithoutACrashAndNeverLost:Kill.*
tsan: deps
	$(SANITIZE_CONFIGURE) -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_TSAN=ON
	cmake --build $(TSAN) -j $(JOBS) --target test_platform_media test_platform_image test_platform_concurrency \
		test_platform_draw test_library_render test_library_widgets test_library_engine $(TSAN_APP:%=test_app_%)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
		GTEST_FILTER='-$(TSAN_SKIP)' ctest --test-dir $(TSAN) --output-on-failure -j $(JOBS) \
		-R '^test_(platform_(media|image|concurrency|draw)|library_(render|widgets|engine)|app_($(subst $(space),|,$(strip $(TSAN_APP)))))$$'

# Benchmarks time the code as a developer build compiles it, one source at a time.
bench-build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

bench: bench-build
	@status=0; for b in $(RELEASE)/bench/bench_*; do echo "== $$b"; $$b || status=1; done; exit $$status

clean:
	rm -rf $(BUILD) $(SANITIZE) $(RELEASE) $(TSAN) $(FUZZ)

# libFuzzer targets (fuzz/) built with clang in their own folder. `make fuzz`
# runs each for FUZZ_SECONDS, growing a working corpus in the build folder from
# the seeds in fuzz/corpus/; crashes land in $(FUZZ)/crashes/. `make
# fuzz-replay` runs every kept input once through the sanitizer build, as CI
# does: an allocation or a process past 2 GB fails it, as does an input taking
# over 10 s.
FUZZ         ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_JOBS    ?= 2
.PHONY: sanitize-configure fuzz-build fuzz fuzz-replay
fuzz-replay: sanitize-configure
	cmake --build $(SANITIZE) -j $(JOBS) --target fuzz_targets
	ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=2048:hard_rss_limit_mb=2048 $(LEAK_CHECK) \
		ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS) -L fuzz

# Batched and with line tables only, as the sanitizer build: CI compiles it on two cores.
fuzz-build: deps
	CC=clang CXX=clang++ $(SANITIZE_CONFIGURE) -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	@status=0; for seeds in fuzz/corpus/*/; do name=$$(basename $$seeds); \
	  mkdir -p $(FUZZ)/corpus/$$name $(FUZZ)/crashes/$$name; echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
	  $(FUZZ)/fuzz/fuzz_$$name $(FUZZ)/corpus/$$name $$seeds -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=2048 -fork=$(FUZZ_JOBS) -ignore_crashes=1 -artifact_prefix=$(FUZZ)/crashes/$$name/ \
	    -print_final_stats=1 || status=1; \
	  if [ -n "$$(ls -A $(FUZZ)/crashes/$$name)" ]; then echo "fuzz_$$name found:"; ls $(FUZZ)/crashes/$$name; status=1; fi; \
	done; exit $$status
