# Kalvo: `make run` opens the program on a demo store; `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# ccache hits also from a fresh clone in another folder.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# The sanitizer and fuzzing builds live in folders of their own (not part of `make test`).
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`, and how many run at once.
FUZZ_SEGUNDOS ?= 20
FUZZ_JOBS ?= 3
# Only these fuzz targets (e.g. FUZZ_ALVOS="pix_json brcode"); all when empty.
FUZZ_ALVOS ?=

.PHONY: all deps configure build test bench run clean test-asan fuzz

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	@./scripts/run-tests.sh $(BUILD) $(JOBS)

bench: build
	@./scripts/run-benches.sh $(BUILD)

run: build
	@./scripts/demo.sh $(BUILD)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DKALVO_SANITIZADORES=ON

test-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	@./scripts/run-tests-asan.sh $(ASAN_BUILD) $(JOBS)

$(FUZZ_BUILD)/build.ninja:
	@./scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKALVO_FUZZ=ON

fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target kalvo_fuzz_alvos
	@./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SEGUNDOS) $(FUZZ_JOBS) "$(FUZZ_ALVOS)"

clean:
	rm -rf $(BUILD)
