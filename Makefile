# Entry points. Each target installs missing Debian packages and configures its build tree first.
#   make demo        release build, then play the demo game (headless with screenshots
#                    when there is no display)
#   make test        AddressSanitizer + UndefinedBehaviorSanitizer build, every test through ctest
#   make bench       release build, every benchmark
#   make fuzz        every fuzz target for FUZZ_SECONDS each
#   make fuzz-smoke  every fuzz target for a few seconds on its seed corpus (CI)

BUILD      := build
ASAN_BUILD := build/asan
FUZZ_BUILD := build/fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
SMOKE_SECONDS ?= 5

CMAKE_GEN := cmake -G Ninja -Wno-dev

.PHONY: all deps demo test bench fuzz fuzz-smoke release asan fuzz-build clean format

all: release

deps:
	@./scripts/install-deps.sh

release: deps
	@$(CMAKE_GEN) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

asan: deps
	@$(CMAKE_GEN) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKISO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

fuzz-build: deps
	@CC=clang CXX=clang++ $(CMAKE_GEN) -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKISO_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

# With a display the demo opens in a window until it is closed; without one it plays the walk of
# demo/play-input.txt headless and leaves screenshots of it in $(BUILD)/demo/shots/.
DEMO_SHOTS := 70:01-title 90:02-play-button-lit 122:03-circle-to-village 190:04-story-typing \
	206:05-page-finished 290:06-coloured-phrase 390:07-bordered-phrase 405:08-history \
	460:09-choice-menu 597:10-link-lit 650:11-red-house-lit 690:12-pond-pinned \
	740:13-sign-post-lit 768:14-fade-to-title 800:15-title-again 832:16-text-speed-raised \
	855:17-power-button-lit
demo: release
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/bin/kisoplayer $(BUILD)/demo/game; \
	else \
		rm -rf $(BUILD)/demo/shots && mkdir -p $(BUILD)/demo/shots && \
		$(BUILD)/bin/kisoplayer --headless --ticks 2000 --input demo/play-input.txt \
			--dump-vars $(BUILD)/demo/variables.json \
			$(foreach s,$(DEMO_SHOTS),--shot $(subst :,:$(BUILD)/demo/shots/,$(s)).png) \
			$(BUILD)/demo/game && \
		echo "No display: the demo played demo/play-input.txt headless." && \
		echo "Screenshots: $(BUILD)/demo/shots/" && ls $(BUILD)/demo/shots && \
		echo "The variables at its end ($(BUILD)/demo/variables.json):" && \
		cat $(BUILD)/demo/variables.json; \
	fi

test: asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

bench: release
	@python3 scripts/bench-report.py $(BUILD)/bin/*_bench

fuzz: fuzz-build
	@./scripts/run-fuzz.sh $(FUZZ_BUILD)/bin $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	@./scripts/run-fuzz.sh $(FUZZ_BUILD)/bin $(SMOKE_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
