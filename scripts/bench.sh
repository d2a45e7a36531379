#!/usr/bin/env bash
# Builds the benchmarks (release) and runs every *_bench program in bin/ with repetitions; each
# prints its ratio table (medians), and the results of the run become the benchmark page
# docs/benchmarks.md with its chart docs/benchmarks.svg. Extra arguments go to every program
# (e.g. --benchmark_filter=X); NSVC_BENCH_REPETITIONS sets the repetitions (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build build/linux-release -j"$(nproc)" >/dev/null
results=$PWD/build/linux-release/bench-results
rm -rf "$results"
mkdir -p "$results"
repetitions=${NSVC_BENCH_REPETITIONS:-5}
# Fixtures under the system's temporary folder are this run's own: another run of the same
# program on the machine (another checkout) must not share them.
export TMPDIR=$PWD/build/linux-release/bench-state/tmp
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
export NSVC_BENCH_TMPFS_DIR=${NSVC_BENCH_TMPFS_DIR:-/dev/shm/nsvc-bench-$$}
trap 'rm -rf "$NSVC_BENCH_TMPFS_DIR"' EXIT
failed=()
# The machine's load as the run goes, for the page: it is shared, and load moves the figures.
note_load() { printf '%s %s: load average %s\n' "$(date -u +%H:%M:%S)" "$1" \
  "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/load.txt"; }
note_load "before the run"
cd build/linux-release
for bench in bin/*_bench; do
  [ -x "$bench" ] || continue
  name=$(basename "$bench")
  printf '\n######## %s\n' "$name"
  if ! "$bench" --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"; then
    failed+=("$name")
    rm -f "$results/$name.json"
  fi
  note_load "after $name"
done
cd ../..
python3 scripts/bench_page.py "$results" docs/benchmarks.md docs/benchmarks.svg
# The Java binding's peer benchmark has a harness of its own (no JMH here): its ratio table goes
# on the same page.
if bash scripts/bench-java.sh >"$results/java.txt" 2>&1; then
  { printf '\n## The Java binding (scripts/bench-java.sh, medians of its repetitions)\n\n```\n'
    cat "$results/java.txt"
    printf '```\n'; } >>docs/benchmarks.md
else
  failed+=(java)
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
