# Dogwatch: `make play` opens the game, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all setup configure build test sim play bench clean

all: build

setup:
	@bash tools/setup.sh --with-x

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sim: build
	@$(BUILD)/dogwatch-sim $(ARGS)

play: build
	@$(BUILD)/dogwatch $(ARGS)

bench: build
	@for b in $(BUILD)/bench/*; do [ -x $$b ] && $$b; done

clean:
	@rm -rf $(BUILD)
