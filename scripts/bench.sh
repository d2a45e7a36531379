#!/usr/bin/env bash
# Builds the benchmarks (release) and runs each one fully; every program ends with a table of
# ratios against its anchors. Extra arguments go to every program (e.g. --benchmark_filter=X).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build build/linux-release -j"$(nproc)" >/dev/null
cd build/linux-release
for bench in bin/*_bench; do
  printf '\n######## %s\n' "$(basename "$bench")"
  "$bench" "$@"
done
