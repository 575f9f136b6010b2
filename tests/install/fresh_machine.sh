#!/bin/sh
# The front door on a machine that has only the compiler, CMake and make:
# GoogleTest, Google Benchmark and VTK's Python modules are hidden in a
# mount namespace (their headers, CMake package files and modules covered by
# empty directories), then
#   - `make run` must build the program and nothing else, and convert the
#     bundled example;
#   - `make test` must stop with one line that names libgtest-dev, and
#     `make bench` with one that names libbenchmark-dev.
# BUILD must not exist yet. Afterwards, with the packages visible again,
# `make test BUILD=...` in the same directory must pass with nothing deleted
# in between (CI runs it next).
#
# Usage: tests/install/fresh_machine.sh BUILD     (as root, from anywhere)
set -eu
build=$(realpath -m "$1")
cd "$(dirname "$0")/../.."

if [ "${TRI2TEC_HIDDEN:-}" != yes ]; then
  if [ -e "$build" ]; then
    echo "FAILED: $build exists; the check starts from no build directory" >&2
    exit 1
  fi
  exec env TRI2TEC_HIDDEN=yes unshare --mount "$0" "$build"
fi

empty=$(mktemp -d)
trap 'rmdir "$empty"' EXIT
for dir in /usr/include/gtest /usr/include/gmock /usr/include/benchmark \
           /usr/lib/*/cmake/GTest /usr/lib/*/cmake/benchmark \
           /usr/lib/python3/dist-packages/vtkmodules; do
  if [ -d "$dir" ]; then mount --bind "$empty" "$dir"; fi
done
if [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/include/benchmark/benchmark.h ]; then
  echo "FAILED: the test packages are still visible" >&2
  exit 1
fi

fail() { echo "FAILED: $*" >&2; exit 1; }

make run BUILD="$build" JOBS="${JOBS:-2}" || fail "make run failed without the test packages"
built=$(find "$build" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort | tr '\n' ' ')
[ "$built" = "tri2tec " ] || fail "make run built $built, expected the program alone"
cmp examples/plate.tec tests/cases/bundled-example/expect.plate.tec ||
  fail "make run wrote a different examples/plate.tec"

status=0
make test BUILD="$build" JOBS="${JOBS:-2}" >"$build/fresh-test.out" 2>"$build/fresh-test.err" || status=$?
[ "$status" -ne 0 ] || fail "make test passed without GoogleTest"
grep -qx "make test needs GoogleTest: install the Debian package libgtest-dev" "$build/fresh-test.err" ||
  fail "make test did not name libgtest-dev: $(cat "$build/fresh-test.err")"
echo "make test without GoogleTest: $(grep libgtest-dev "$build/fresh-test.err")"

status=0
make bench BUILD="$build" JOBS="${JOBS:-2}" >"$build/fresh-bench.out" 2>"$build/fresh-bench.err" || status=$?
[ "$status" -ne 0 ] || fail "make bench went on without Google Benchmark"
grep -qx "make bench needs Google Benchmark: install the Debian package libbenchmark-dev" \
  "$build/fresh-bench.err" || fail "make bench did not name libbenchmark-dev: $(cat "$build/fresh-bench.err")"
echo "make bench without Google Benchmark: $(grep libbenchmark-dev "$build/fresh-bench.err")"
echo "fresh machine: make run built the program alone and converted the example"
