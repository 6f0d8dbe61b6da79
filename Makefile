# The project's commands. Each installs the Debian packages that it needs and that are missing.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
BENCH_REPETITIONS ?= 9
TESTED_PRESETS := release asan tsan

.PHONY: build run test bench fuzz check-install lint format packages clean

build: build-release

run: configure-release
	cmake --build --preset release -j $(JOBS) --target vrd7_example
	build/release/examples/vrd7_example

test: $(addprefix test-,$(TESTED_PRESETS))

# The repetitions are shuffled, so that a change in the machine's load falls on both sides of a ratio.
bench: configure-release
	cmake --build --preset release -j $(JOBS) --target vrd7_bench
	build/release/bench/vrd7_bench --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_min_time=0.1 \
		--benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true

# FUZZ_SECONDS is for each target; FUZZ_SECONDS=brief is the short, repeatable run.
fuzz: build-fuzz
	JOBS=$(JOBS) fuzz/run $(FUZZ_SECONDS)

# Installs into build/, and builds and runs the example against that installation, as a user's project would.
check-install: build-release
	rm -rf build/installed build/outside
	cmake --install build/release --prefix build/installed >/dev/null
	cmake -S examples -B build/outside -G Ninja -DCMAKE_PREFIX_PATH=$(CURDIR)/build/installed --log-level=WARNING
	cmake --build build/outside
	build/outside/vrd7_example >/dev/null

lint: packages
	tools/lint

format: packages
	tools/lint --format

clean:
	rm -rf build

test-%: build-%
	ctest --preset $* -j $(JOBS)

build-%: configure-%
	cmake --build --preset $* -j $(JOBS)

configure-%: packages
	@cmake --preset $* --log-level=WARNING >/dev/null

packages:
	@tools/install-packages
