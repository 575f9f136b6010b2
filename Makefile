# Front door: `make run` converts the bundled example, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = free_format conversion
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Debian's interpreter, which has the packages python3-vtk9 and python3-matplotlib.
DEBIAN_PYTHON ?= /usr/bin/python3
CMAKE_FLAGS ?=

.PHONY: all build run test asan-test bench fuzz install package picture clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/tri2tec plate

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@awk '/^[0-9]+\/[0-9]+ Test: /{t=$$3} /^SKIPPED: /{print "skipped " t ": " substr($$0, 10)}' \
	  $(BUILD)/Testing/Temporary/LastTest.log

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTRI2TEC_SANITIZE=ON -DTRI2TEC_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# doc/plate.png: the bundled example as VTK loads the plot file that `make run` wrote.
picture: run
	$(DEBIAN_PYTHON) doc/mesh_picture.py examples/plate.tec doc/plate.png

# The program and its manual page under $(PREFIX) (bin/, share/man/man1/).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, written into $(BUILD).
package: build
	cmake --build $(BUILD) --target package

# Each fuzz target for FUZZ_SECONDS, starting from its saved corpus (clang,
# libFuzzer, ASan and UBSan). New inputs go to $(FUZZ_BUILD)/corpus, and an
# input that crashes, leaks or hangs to $(FUZZ_BUILD)/artifacts, failing the run.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRI2TEC_FUZZ=ON -DTRI2TEC_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) seconds"; \
	  $(FUZZ_BUILD)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=2048 -dict=tests/fuzz/mesh_values.dict -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t; \
	done

# Wall time and peak memory on synthetic meshes against the floor for the same
# bytes; not part of the tests.
bench: build
	bench/run --build $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
