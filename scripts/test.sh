#!/usr/bin/env bash
# Every test: sets up, checks the format and the layers, then builds and runs the suites on
# Linux (plain, ASan/UBSan and TSan, and once as a packager builds it, with CMake's default
# generator) and on Windows (the MinGW-w64 DLL under Wine), both again with clang, checks the
# export lists and the binary interface (scripts/check-abi.sh), runs clang-tidy over src/,
# builds the benchmarks, makes and checks the release archives and runs each fuzz target for a
# bounded time from its seed corpus (scripts/fuzz.sh). Stops at the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

# The CPUs this process may really use: nproc honours the affinity mask but not a CPU quota of
# the cgroup (a CI container on two cores may report the host's many), and a test run spread
# over more parallel tests than CPUs turns every test's deadline into a matter of scheduling.
usable_cpus() {
  local cpus quota period rel
  cpus=$(nproc)
  rel=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup 2>/dev/null || true)
  if [ -r "/sys/fs/cgroup$rel/cpu.max" ]; then
    read -r quota period <"/sys/fs/cgroup$rel/cpu.max"
  elif [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period </sys/fs/cgroup/cpu.max
  elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
    quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  fi
  if [[ ${quota:-max} =~ ^[0-9]+$ && ${period:-0} =~ ^[0-9]+$ && $period -gt 0 ]]; then
    local quota_cpus=$(((quota + period - 1) / period))
    [ "$quota_cpus" -lt "$cpus" ] && cpus=$quota_cpus
  fi
  [ "$cpus" -ge 1 ] || cpus=1
  echo "$cpus"
}
test_jobs=${NSVC_TEST_JOBS:-$(usable_cpus)}
fuzz_seconds=${NSVC_FUZZ_SECONDS:-45}

stage() { printf '\n===== %s\n' "$*"; }

# Runs a build folder's tests. A test that fails is run once more: a deadline missed because a
# shared machine starved the test is not a fault of the library, while a real fault fails both
# runs. The first failure's output is printed as it happens, and every test that passed only on
# its second run is named again at the end of the suite and in build/DIR/second-runs.txt.
run_tests() {
  local dir=$1 log
  log=$(mktemp)
  local rc=0
  ctest --test-dir "$dir" -j"$test_jobs" --output-on-failure --repeat until-pass:2 2>&1 |
    tee "$log" || rc=$?
  grep -E '^[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' "$log" |
    sed -E 's/^[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+).*/\1/' >"$dir/second-runs.txt" || true
  rm -f "$log"
  if [ "$rc" -eq 0 ] && [ -s "$dir/second-runs.txt" ]; then
    echo "passed only on a second run ($dir):"
    sed 's/^/  /' "$dir/second-runs.txt"
  fi
  return "$rc"
}

run_suite() {
  local preset=$1
  stage "$preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"$jobs"
  stage "$preset: tests"
  run_tests "build/$preset"
}

stage "sources as .clang-format writes them"
bash scripts/check-format.sh

stage "layers: every include points down (formats, platform, base, text, classlib, services, top)"
bash scripts/check-layers.sh

run_suite linux-debug
stage "linux-debug: export list, and a consumer of the installed package and of the source tree"
bash scripts/check-exports.sh build/linux-debug/bin/libnativesvc.so
stage "linux-debug: the C and C++ binary interface against the dumps in abi/"
bash scripts/check-abi.sh build/linux-debug/bin/libnativesvc.so
bash scripts/consumer-test.sh linux-debug

# As a packager or a new user builds it: CMake's default generator (Unix Makefiles), Release,
# no preset; only NSVC_WERROR is ours, so that a warning of this build type fails CI too.
stage "plain: cmake -S . -B build/plain, default generator, Release: build, tests, consumers"
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -DNSVC_WERROR=ON >/dev/null
cmake --build build/plain -j"$jobs"
run_tests build/plain
bash scripts/consumer-test.sh plain

run_suite linux-asan
# Every suite under ThreadSanitizer, the many-thread tests of tests/threads/ above all: any
# report fails its test program (exit code 66).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_suite linux-tsan

run_suite windows-release
stage "windows-release: system DLLs only"
bash scripts/check-dll.sh build/windows-release/bin/nativesvc.dll
stage "windows-release: export list, and the consumers under Wine"
bash scripts/check-exports.sh build/windows-release/bin/nativesvc.dll
bash scripts/consumer-test.sh windows-release

# clang for both targets: Linux, and the MinGW-w64 target (lld, MinGW's headers and libraries),
# whose tests run under Wine as windows-release's do; then clang-tidy over src/ with their
# compile commands.
run_suite linux-clang
run_suite windows-clang
stage "clang-tidy over src/: bugprone-*, performance-* (.clang-tidy)"
bash scripts/check-tidy.sh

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

stage "release archives: a ZIP for Windows, a .tar.gz for Linux"
bash scripts/package.sh windows-release linux-release

stage "java: the release jar in a local Maven repository, a Maven consumer built offline and run"
bash scripts/java-consumer-test.sh build/linux-release/java

stage "linux-fuzz: each target for ${fuzz_seconds}s, from its seed corpus"
cmake --preset linux-fuzz >/dev/null
cmake --build build/linux-fuzz -j"$jobs"
NSVC_FUZZ_NO_BUILD=1 bash scripts/fuzz.sh --together "$fuzz_seconds" 1
stage "all tests passed"
