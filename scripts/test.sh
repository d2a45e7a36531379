#!/usr/bin/env bash
# Every test: sets up, then builds and runs the suites on Linux (plain and ASan/UBSan) and on
# Windows (the MinGW-w64 DLL under Wine), builds the benchmarks and runs each fuzz target for a
# bounded time from its seed corpus (scripts/fuzz.sh). Stops at the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
fuzz_seconds=${NSVC_FUZZ_SECONDS:-45}

stage() { printf '\n===== %s\n' "$*"; }

run_suite() {
  local preset=$1
  stage "$preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"$jobs"
  stage "$preset: tests"
  ctest --test-dir "build/$preset" -j"$jobs" --output-on-failure
}

run_suite linux-debug
run_suite linux-asan

run_suite windows-release
stage "windows-release: system DLLs only"
bash scripts/check-dll.sh build/windows-release/bin/nativesvc.dll

stage "nsvc tour on both targets"
rm -rf build/tour-state build/windows-release/tour-state
bash scripts/tour.sh
# A prefix of its own: the tour writes the store's options into the registry.
wstate=build/windows-release/tour-state
mkdir -p "$wstate"
NSVC_WINEPREFIX=$PWD/$wstate/wineprefix NATIVESVC_LOG_ROOT="Z:$PWD/$wstate/logroot" \
  NATIVESVC_STORE_FILE="Z:$PWD/$wstate/store/RDB.dat" \
  cmake/wine-run.sh build/windows-release/bin/nsvc.exe tour

stage "linux-release: benchmarks build, and one short pass of each"
cmake --preset linux-release >/dev/null
cmake --build build/linux-release -j"$jobs"
for bench in build/linux-release/bin/*_bench; do
  (cd build/linux-release && "bin/$(basename "$bench")" --benchmark_min_time=0.001 >/dev/null) ||
    { echo "benchmark $(basename "$bench") failed"; exit 1; }
  echo "bench: $(basename "$bench") ran"
done

stage "linux-fuzz: each target for ${fuzz_seconds}s, from its seed corpus"
cmake --preset linux-fuzz >/dev/null
cmake --build build/linux-fuzz -j"$jobs"
NSVC_FUZZ_NO_BUILD=1 bash scripts/fuzz.sh --together "$fuzz_seconds" 1
stage "all tests passed"
