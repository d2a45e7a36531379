#!/usr/bin/env bash
# Every test: sets up, then builds and runs the suites on Linux (plain and ASan/UBSan) and on
# Windows (the MinGW-w64 DLL under Wine), builds the benchmarks and runs each fuzz target for a
# bounded time. Stops at the first failing stage.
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
smoke=$PWD/build/linux-release/bench-smoke
rm -rf "$smoke" && mkdir -p "$smoke"
for bench in build/linux-release/bin/*_bench; do
  name=$(basename "$bench")
  (cd build/linux-release && "bin/$name" --benchmark_min_time=0.001 --benchmark_repetitions=2 \
    --benchmark_out="$smoke/$name.json" --benchmark_out_format=json >/dev/null) ||
    { echo "benchmark $name failed"; exit 1; }
  echo "bench: $name ran"
done
# The benchmark page's writer on this short pass (the real page comes from scripts/bench.sh).
python3 scripts/bench_page.py "$smoke" "$smoke/benchmarks.md" "$smoke/benchmarks.svg"

stage "linux-fuzz: each target for ${fuzz_seconds}s"
cmake --preset linux-fuzz >/dev/null
cmake --build build/linux-fuzz -j"$jobs"
shopt -s nullglob
pids=()
for target in build/linux-fuzz/bin/fuzz_*; do
  corpus=build/linux-fuzz/corpus/$(basename "$target")
  mkdir -p "$corpus"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" \
    >"build/linux-fuzz/$(basename "$target").log" 2>&1 &
  pids+=("$!:$target")
done
fuzz_failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; target=${entry#*:}
  if wait "$pid"; then echo "fuzz: $(basename "$target") ok"
  else echo "fuzz: $(basename "$target") FAILED"; tail -40 "build/linux-fuzz/$(basename "$target").log"; fuzz_failed=1; fi
done
[ "$fuzz_failed" -eq 0 ]
stage "all tests passed"
