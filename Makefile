# The two commands a newcomer needs are `make demo` and `make test`; the
# rest are the steps they are made of. CMake and npm do the work.

BUILD ?= build
JOBS ?= 2

.PHONY: deps build test demo bench fuzz clean

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G "Unix Makefiles" >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	scripts/demo $(BUILD)

bench: build
	bench/run $(BUILD)

# Every fuzz target for FUZZ_SECONDS each, one after another; `make test`
# runs them for a few seconds only. What they find stays in $(BUILD), and
# an input that breaks a promise is kept there and named in the output.
FUZZ_SECONDS ?= 600
fuzz: build
	cd $(BUILD) && TARNWELL_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest -L fuzz --output-on-failure --timeout $$(($(FUZZ_SECONDS) + 300))

clean:
	rm -rf $(BUILD) apps/studio/ui/dist
