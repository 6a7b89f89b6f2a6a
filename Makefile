# SPDX-License-Identifier: GPL-3.0-or-later
# The README's commands. BUILD_DIR may be set to build elsewhere.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps run-deps configure build test demo run package clean

all: build

# Everything, tests included; run-deps: only what building and running need.
deps:
	scripts/install-deps

run-deps:
	scripts/install-deps run build

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# What CI runs (.ci/run): the Release build packagers make, with warnings as errors.
TEST_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DTAVREL_WERROR=ON

test: deps
	$(MAKE) build CMAKE_FLAGS="$(TEST_CMAKE_FLAGS) $(CMAKE_FLAGS)"
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE players
	cd $(BUILD_DIR) && ctest --output-on-failure -j 2 -L players

demo:
	BUILD_DIR=$(BUILD_DIR) scripts/make-demo

# PROJECT=FILE.prj opens that project at start.
run: run-deps
	$(MAKE) build
	$(BUILD_DIR)/src/app/tavrel $(PROJECT)

# A Debian package of the programs in $(BUILD_DIR), which lintian must pass.
package: deps
	$(MAKE) build
	cmake --build $(BUILD_DIR) --target package
	lintian --fail-on error,warning $(BUILD_DIR)/tavrel_*.deb

clean:
	rm -rf $(BUILD_DIR)
