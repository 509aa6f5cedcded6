# Dogwatch: `make play` opens the game, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
PREFIX ?= /usr/local

.PHONY: all setup setup-play configure configure-play build test sim play bench install icon components-doc clean sanitize fuzz web serve-web web-test

all: build

setup:
	@bash tools/setup.sh --with-x

# Playing needs neither the tests' X server nor their builds.
setup-play:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

configure-play: setup-play
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sim: configure-play
	@cmake --build $(BUILD) -j $(JOBS) --target dogwatch-sim
	@$(BUILD)/dogwatch-sim $(ARGS)

play: configure-play
	@cmake --build $(BUILD) -j $(JOBS) --target dogwatch
	@$(BUILD)/dogwatch $(ARGS)

install: configure-play
	@cmake --build $(BUILD) -j $(JOBS) --target dogwatch dogwatch-sim
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Draws the game's icon with the game itself (under a virtual X server when there is no display).
icon: configure
	@cmake --build $(BUILD) -j $(JOBS) --target dogwatch
	@xvfb-run -a $(BUILD)/dogwatch --scene Icon --size 256x256 --screenshot-at 0.5 --screenshot packaging/dogwatch.png

# docs/components.md, from the registry (a test fails when it is out of date).
components-doc: configure-play
	@cmake --build $(BUILD) -j $(JOBS) --target components-doc

bench: build
	@for b in $(BUILD)/bench/*; do [ -x $$b ] && $$b; done

# Every test and the headless flows under AddressSanitizer and UBSan, in a build of their own.
sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOGWATCH_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@bash tools/sanitize/run.sh $(SANITIZE_BUILD) $(JOBS)

# The libFuzzer targets (clang), each run for SECONDS seconds.
fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DDOGWATCH_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_scene fuzz_timeline fuzz_prefs make_prefs_seed
	@bash tools/fuzz.sh $(FUZZ_BUILD) $(SECONDS)

# The game as a web page in $(WEB_BUILD)/ (index.html, dogwatch.js, .wasm, .data), built with
# Debian's emscripten; the libraries from Debian's sources, once per build folder.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web:
	@WEB_DEPS=$(WEB_BUILD)/deps/src bash tools/setup.sh --web
	@bash tools/web-deps.sh $(WEB_BUILD) $(JOBS)
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target dogwatch-web

serve-web: web
	@echo "serve-web: open http://127.0.0.1:$(WEB_PORT)/"
	@cd $(WEB_BUILD) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The engine's, the game's and the flows' tests under node, the headless program under node
# against the desktop's, then the page in headless Chromium, tapped as on a phone; logs and
# screenshots in $(WEB_BUILD)/web-test/. All from the page's build folder: the engine and the
# game are compiled once for the page, the program and the suites.
web-test: web build
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target dogwatch-sim test_engine test_game test_e2e
	@cd $(WEB_BUILD) && ctest --output-on-failure -j $(JOBS) -L '^(engine|game|e2e)$$'
	@bash tools/web-test.sh $(WEB_BUILD) $(BUILD)

clean:
	@rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
