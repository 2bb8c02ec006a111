# Set-up on a fresh Debian machine is `make test`; everything it needs is
# installed by scripts/install-deps.
JOBS     ?= $(shell nproc)
BUILD    ?= build
SANITIZE ?= build-sanitize
RELEASE  ?= build-release

.PHONY: deps configure build test sanitize bench clean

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

bench: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)
	@status=0; for b in $(RELEASE)/bench/bench_*; do echo "== $$b"; $$b || status=1; done; exit $$status

clean:
	rm -rf $(BUILD) $(SANITIZE) $(RELEASE)
