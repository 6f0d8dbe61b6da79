# The project's commands. Each installs the Debian packages that it needs and that are missing.

JOBS ?= $(shell nproc)
TESTED_PRESETS := release asan

.PHONY: build run test lint format packages clean

build: build-release

run: configure-release
	cmake --build --preset release -j $(JOBS) --target vrd7_example
	build/release/examples/vrd7_example

test: $(addprefix test-,$(TESTED_PRESETS))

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
