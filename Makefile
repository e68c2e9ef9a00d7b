# Entry points. Each target installs missing Debian packages and configures its build tree first.
#   make demo        release build, then play the demo game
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

demo: release
	$(BUILD)/bin/kisoplayer --headless --ticks 600 --trace $(BUILD)/demo/trace.log \
		--dump-vars $(BUILD)/demo/variables.json $(BUILD)/demo/game
	@echo "The demo's variables at its end ($(BUILD)/demo/variables.json):"
	@cat $(BUILD)/demo/variables.json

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
