# The two commands a newcomer needs are `make demo` and `make test`; the
# rest are the steps they are made of. CMake and npm do the work.

BUILD ?= build
JOBS ?= 2

.PHONY: deps build test demo bench clean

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

clean:
	rm -rf $(BUILD) apps/studio/ui/dist
