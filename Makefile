# Front door: `make run` converts the bundled example, `make test` runs every test.
# POSIX_ONLY=1: the operating-system layer with the POSIX calls alone, as
# macOS and the BSDs build it, in build directories of its own. Otherwise
# the layer of the system built for, said each time, so that a build
# directory never keeps the other one.
# Its tests compare a large mesh's plot file with that of the native build
# in NATIVE_BUILD.
NATIVE_BUILD ?= build
# `make test` also builds, in build directories of their own inside BUILD
# (simd-portable/, ...), the tests that the SIMD code can change, for each
# SIMD choice other than the default one (cmake/SimdVariants.cmake), and runs
# them in the same ctest run; the POSIX-only build leaves them out.
ifeq ($(POSIX_ONLY),1)
BUILD ?= build-posix
ASAN_BUILD ?= build-asan-posix
OS_FLAGS = -DTRI2TEC_OS=posix
TEST_FLAGS = -DTRI2TEC_REFERENCE_BUILD=$(abspath $(NATIVE_BUILD))
VARIANT_FLAGS = -DTRI2TEC_SIMD_VARIANTS=OFF
else
OS_FLAGS = -DTRI2TEC_OS=
VARIANT_FLAGS = -DTRI2TEC_SIMD_VARIANTS=ON
endif
BUILD ?= build
ASAN_BUILD ?= build-asan
# make cross-test TARGET=NAME: the build for another target, from the
# toolchain file CROSS_TOOLCHAIN_NAME, its tests run under the emulator that
# the file names; each needs the commands in CROSS_NEEDS_NAME
# (command:Debian package).
TARGET ?=
CROSS_BUILD ?= build-$(TARGET)
CROSS_TOOLCHAIN_arm64 = cmake/aarch64-linux-gnu.cmake
CROSS_NEEDS_arm64 = aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user
CROSS_TOOLCHAIN_windows = cmake/windows-x86_64.cmake
CROSS_NEEDS_windows = x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine \
  /usr/lib/wine/wine64:wine64
# Wine's prefix, in the build directory, made before the tests start.
CROSS_PREPARE_windows = cmake/make_wine_prefix.sh $(CROSS_B)/wine
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = free_format conversion reference check
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Debian's interpreter, which has the packages python3-vtk9 and python3-matplotlib.
DEBIAN_PYTHON ?= /usr/bin/python3
CMAKE_FLAGS ?=
# The makes that cmake --build starts say nothing of the directories they
# enter and leave.
MAKEFLAGS += --no-print-directory

# Absolute, so that recipes may change directory; a relative BUILD is taken
# from here.
B := $(abspath $(BUILD))
ASAN_B := $(abspath $(ASAN_BUILD))
FUZZ_B := $(abspath $(FUZZ_BUILD))
NATIVE_B := $(abspath $(NATIVE_BUILD))
CROSS_B := $(abspath $(CROSS_BUILD))

# Configuring runs every time: it is quick once done, it takes up a changed
# option, and a configure that failed part-way is simply done again. The
# program needs nothing beyond the compiler; a command that needs more asks
# for it with an option, and stops with one line naming each missing package.
# Build output names what is compiled and linked, not each target reached.
configure = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) -DCMAKE_TARGET_MESSAGES=OFF $(OS_FLAGS) $(CMAKE_FLAGS) $(3)
stop_if_missing = @if grep -s '^make $(2) needs' $(1)/missing-packages.txt >&2; then exit 1; fi
# The native program and the mesh generator, the reference that other builds'
# plot files are compared with.
native_reference = cmake -S . -B $(NATIVE_B) -DCMAKE_BUILD_TYPE=Release -DTRI2TEC_OS= $(CMAKE_FLAGS) && \
  cmake --build $(NATIVE_B) -j $(JOBS) --target tri2tec make_mesh
run_tests = @set -e; status=0; ctest --test-dir $(1) --output-on-failure -j $(JOBS) || status=$$?; \
  awk -f tests/skipped.awk $(1)/Testing/Temporary/LastTest.log; exit $$status

.PHONY: all build run test asan-test cross-test bench bench-check bench-instructions fuzz install uninstall package picture clean

all: build

# What the build directory is configured for (the program alone at first).
build:
	$(call configure,$(B),Release)
	cmake --build $(B) -j $(JOBS)

# Shows CMake's own lines and the program's, not the commands.
run:
	@$(call configure,$(B),Release)
	@cmake --build $(B) -j $(JOBS) --target tri2tec
	@cd examples && $(B)/tri2tec plate

test:
	$(if $(TEST_FLAGS),$(native_reference))
	$(call configure,$(B),Release,-DTRI2TEC_TESTS=ON $(VARIANT_FLAGS) $(TEST_FLAGS))
	$(call stop_if_missing,$(B),test)
	cmake --build $(B) -j $(JOBS)
	$(call run_tests,$(B))

# The tests of a build for another target (TARGET=arm64), run here under its
# emulator, and a large mesh's plot file compared with the native build's.
cross-test:
	@if [ -z "$(CROSS_TOOLCHAIN_$(TARGET))" ]; then \
	  echo "make cross-test needs TARGET=arm64 or TARGET=windows" >&2; exit 1; fi
	@for need in $(CROSS_NEEDS_$(TARGET)); do \
	  command -v $${need%%:*} >/dev/null || { echo \
	    "make cross-test TARGET=$(TARGET) needs $${need%%:*}: install the Debian package $${need#*:}" >&2; \
	    exit 1; }; done
	$(native_reference)
	cmake -S . -B $(CROSS_B) -DCMAKE_TOOLCHAIN_FILE=$(abspath $(CROSS_TOOLCHAIN_$(TARGET))) \
	  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) -DTRI2TEC_TESTS=ON -DTRI2TEC_REFERENCE_BUILD=$(NATIVE_B)
	$(call stop_if_missing,$(CROSS_B),cross-test)
	$(call stop_if_missing,$(CROSS_B),test)
	$(CROSS_PREPARE_$(TARGET))
	cmake --build $(CROSS_B) -j $(JOBS)
	$(call run_tests,$(CROSS_B))

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer (CI's
# last step, so it ends on ctest's own summary).
asan-test:
	$(call configure,$(ASAN_B),Debug,-DTRI2TEC_SANITIZE=ON -DTRI2TEC_TESTS=ON)
	$(call stop_if_missing,$(ASAN_B),test)
	cmake --build $(ASAN_B) -j $(JOBS)
	ctest --test-dir $(ASAN_B) --output-on-failure -j $(JOBS)

# make picture ROOT=path/to/mesh: a picture of that mesh as VTK loads its
# plot file, in ROOT.png (or OUT=FILE.png); the plot file is made first where
# it is missing or older than ROOT.e or ROOT.n, and ROOT may name a plot file
# (NAME.tec) instead. Without ROOT, the README's pictures: doc/plate.png, the
# bundled example that `make run` converts, and doc/plate_with_hole.png, a
# mesh of 1,152 cells made by doc/plate_with_hole.py.
ROOT ?=
OUT ?=
picture:
	@$(DEBIAN_PYTHON) -c 'import vtkmodules, matplotlib' 2>/dev/null || { echo \
	  "make picture needs VTK's and Matplotlib's Python modules: install the Debian packages python3-vtk9 python3-matplotlib" >&2; \
	  exit 1; }
ifeq ($(ROOT),)
	$(MAKE) run
	$(DEBIAN_PYTHON) doc/mesh_picture.py examples/plate.tec doc/plate.png
	$(DEBIAN_PYTHON) doc/plate_with_hole.py $(B)/plate_with_hole
	$(DEBIAN_PYTHON) doc/mesh_picture.py --program $(B)/tri2tec $(B)/plate_with_hole doc/plate_with_hole.png
else
	@$(call configure,$(B),Release)
	@cmake --build $(B) -j $(JOBS) --target tri2tec
	$(DEBIAN_PYTHON) doc/mesh_picture.py --program $(B)/tri2tec "$(ROOT)" $(if $(OUT),"$(OUT)")
endif

# The programs (tri2tec, tri2tec-check), their manual pages and bash
# completions, and the licence under $(PREFIX) (bin/, share/man/man1/,
# share/bash-completion/completions/, share/doc/tri2tec/).
install:
	$(call configure,$(B),Release)
	cmake --build $(B) -j $(JOBS) --target tri2tec tri2tec-check
	cmake --install $(B) --prefix $(PREFIX) --strip

# What `make install` put under $(PREFIX) (in DESTDIR, if given), removed:
# the files that installing this build afresh into $(BUILD)/installed-files
# gives, so that the list is always install's own. Directories of the
# package's own (share/doc/tri2tec) go when left empty; shared ones such as
# bin/ stay. Removing nothing is no failure.
uninstall:
	@rm -rf $(B)/installed-files && mkdir -p $(B)
	@$(MAKE) install PREFIX=$(B)/installed-files DESTDIR= >$(B)/installed-files.log 2>&1 || { \
	  cat $(B)/installed-files.log >&2; exit 1; }
	@cmake/uninstall.sh $(B)/installed-files "$(DESTDIR)$(PREFIX)"

# A Debian package, written into $(BUILD); with TARGET=windows a zip of the
# Windows program, its manual as text, the licence and the example, written
# into $(CROSS_BUILD).
package:
ifeq ($(TARGET),windows)
	@command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo \
	  "make package TARGET=windows needs x86_64-w64-mingw32-g++-posix: install the Debian package g++-mingw-w64-x86-64-posix" >&2; \
	  exit 1; }
	cmake -S . -B $(CROSS_B) -DCMAKE_TOOLCHAIN_FILE=$(abspath $(CROSS_TOOLCHAIN_windows)) \
	  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	$(call stop_if_missing,$(CROSS_B),package)
	cmake --build $(CROSS_B) -j $(JOBS) --target tri2tec tri2tec-check manual_text
	cd $(CROSS_B) && cpack --config CPackConfig.cmake
else
	$(call configure,$(B),Release)
	cmake --build $(B) -j $(JOBS) --target tri2tec tri2tec-check
	cd $(B) && cpack --config CPackConfig.cmake
endif

# Each fuzz target for FUZZ_SECONDS, starting from its saved corpus (clang,
# libFuzzer, ASan and UBSan). New inputs go to $(FUZZ_BUILD)/corpus, and an
# input that crashes, leaks or hangs to $(FUZZ_BUILD)/artifacts, failing the run.
fuzz:
	@command -v clang++ >/dev/null || { \
	  echo "make fuzz needs clang: install the Debian package clang" >&2; exit 1; }
	@echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' | \
	  clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null || { \
	  echo "make fuzz needs libFuzzer: install the Debian package libclang-rt-14-dev" >&2; exit 1; }
	$(call configure,$(FUZZ_B),RelWithDebInfo,-DCMAKE_CXX_COMPILER=clang++ -DTRI2TEC_FUZZ=ON)
	cmake --build $(FUZZ_B) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_B)/corpus/$$t $(FUZZ_B)/artifacts; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) seconds"; \
	  $(FUZZ_B)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=2048 -dict=tests/fuzz/mesh_values.dict -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_B)/artifacts/$$t- \
	    $(FUZZ_B)/corpus/$$t tests/fuzz/corpus/$$t; \
	done

# Wall time and peak memory on synthetic meshes against the floor for the same
# bytes, and start-up on small meshes against cat; not part of the tests.
bench:
	$(call configure,$(B),Release,-DTRI2TEC_BENCH=ON)
	$(call stop_if_missing,$(B),bench)
	cmake --build $(B) -j $(JOBS) --target tri2tec make_mesh timed no_conversion micro linkings
	bench/run --build $(B)

# tri2tec-check's wall time and peak memory against tri2tec's on the same
# synthetic meshes (bench/check); not part of the tests.
bench-check:
	$(call configure,$(B),Release)
	cmake --build $(B) -j $(JOBS) --target tri2tec tri2tec-check make_mesh timed
	bench/check --build $(B)

# Instructions of whole conversions of two 1M-cell meshes under callgrind,
# per input byte and per record kind, for the default SIMD choice and for
# each in BENCH_SIMD (built in BUILD/simd-CHOICE, as make test builds them),
# then the record lane alone per record kind for each of its instruction
# sets (bench/instructions); not part of the tests. valgrind is a Debian
# package.
BENCH_SIMD ?= sse2 portable
bench-instructions:
	@command -v valgrind >/dev/null || { \
	  echo "make bench-instructions needs valgrind: install the Debian package valgrind" >&2; exit 1; }
	$(call configure,$(B),Release)
	cmake --build $(B) -j $(JOBS) --target tri2tec make_mesh lane_driver
	bench/instructions --build $(B)
	@set -e; for choice in $(BENCH_SIMD); do \
	  $(call configure,$(B)/simd-$$choice,Release,-DTRI2TEC_SIMD=$$choice) >/dev/null; \
	  cmake --build $(B)/simd-$$choice -j $(JOBS) --target tri2tec make_mesh lane_driver >/dev/null; \
	  bench/instructions --build $(B) --simd $$choice; done
	bench/instructions --build $(B) --lane --cells 200000

clean:
	rm -rf $(B) $(ASAN_B) $(FUZZ_B)
