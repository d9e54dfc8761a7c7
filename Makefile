# Kalvo: `make run` opens the program on a demo store; `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# ccache hits also from a fresh clone in another folder.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build test bench run clean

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

clean:
	rm -rf $(BUILD)
