# Set-up on a fresh Debian machine is `make test`; everything it needs is
# installed by scripts/install-deps.
JOBS     ?= $(shell nproc)
BUILD    ?= build
SANITIZE ?= build-sanitize
RELEASE  ?= build-release
TSAN     ?= build-tsan

.PHONY: deps configure build test sanitize tsan bench clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Library and platform tests under AddressSanitizer and UBSan.
sanitize: deps
	cmake -S . -B $(SANITIZE) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXA_SANITIZE=ON
	cmake --build $(SANITIZE) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS) -L 'library|platform'

# The media, image and worker pool tests under ThreadSanitizer: the player, frame
# source, export session and row bands are where threads share data.
tsan: deps
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_TSAN=ON
	cmake --build $(TSAN) -j $(JOBS) --target test_platform_media test_platform_image test_platform_concurrency
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
		ctest --test-dir $(TSAN) --output-on-failure -j $(JOBS) -R '^test_platform_(media|image|concurrency)$$'

bench: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)
	@status=0; for b in $(RELEASE)/bench/bench_*; do echo "== $$b"; $$b || status=1; done; exit $$status

clean:
	rm -rf $(BUILD) $(SANITIZE) $(RELEASE) $(TSAN)
