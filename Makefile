# `make run` installs the dependencies, builds and starts the application;
# `make test` installs, builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench bench-quick clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/install-desktop-entry $(BUILD_DIR)/src/app/tanvo
	scripts/run-app $(BUILD_DIR)/src/app/tanvo

test: build
	scripts/run-tests $(BUILD_DIR)

bench: build
	scripts/run-bench $(BUILD_DIR)

bench-quick: build
	scripts/run-bench-quick $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
