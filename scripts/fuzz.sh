#!/usr/bin/env bash
# Fuzz campaigns with a time budget: each chosen target in turn, on N workers, starting from the
# repo's seed corpus (fuzz/corpus/<target>/) and a build corpus that grows; prints runs, runs a
# second and findings per target. New inputs stay in the build folder unless --into-repo is given.
#
#   scripts/fuzz.sh SECONDS [WORKERS] [TARGET...]      (targets: names such as fuzz_ini; all if none)
#   scripts/fuzz.sh --into-repo 600 6 fuzz_store_load  (then merges what adds coverage into the seeds)
#   scripts/fuzz.sh --together 45 1                    (every target at once, as the test run does)
# A target's own libFuzzer flags go in fuzz/<target>.options.
# Env: NSVC_FUZZ_BUILD (default build/linux-fuzz), NSVC_FUZZ_NO_BUILD=1 to use the build as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
into_repo=0 together=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --into-repo) into_repo=1 ;;
    --together) together=1 ;;
    *) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
seconds=${1:?usage: scripts/fuzz.sh [--into-repo] [--together] SECONDS [WORKERS] [TARGET...]}
workers=${2:-1}
shift $(( $# >= 2 ? 2 : 1 ))
build=$(realpath -m "${NSVC_FUZZ_BUILD:-build/linux-fuzz}")

if [ "${NSVC_FUZZ_NO_BUILD:-0}" != 1 ]; then
  cmake --preset linux-fuzz >/dev/null
  cmake --build "$build" -j6 >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/bin/fuzz_*; do
    [[ -x $program && $(basename "$program") != *.* ]] && targets+=("$(basename "$program")")
  done
fi

# The targets log through the library; a settings file beside each program turns logging off so
# that no input costs a write to the disk.
quiet_settings() {
  printf '[RELEASE]\r\nWriteLog=NO\r\n' >"$build/bin/$1.ini"
}

# Runs one target for the budget in its own folder; its results go to results.txt there.
campaign() {
  local target=$1 program=$build/bin/$1 run=$build/fuzz-runs/$1
  local corpus=$build/corpus/$1 seeds=$PWD/fuzz/corpus/$1
  [ -x "$program" ] || { echo "fuzz.sh: no program $program" >&2; return 2; }
  rm -rf "$run"; mkdir -p "$run" "$corpus"
  quiet_settings "$target"
  # The seeds join the build corpus; libFuzzer writes what it finds into that one only.
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$run/")
  # A target's own libFuzzer flags, in fuzz/<target>.options ('#' starts a comment).
  local extra=$PWD/fuzz/$1.options
  # shellcheck disable=SC2207
  [ -f "$extra" ] && options+=($(sed 's/#.*//' "$extra"))
  local start=$SECONDS status=0
  if [ "$workers" -gt 1 ]; then
    (cd "$run" && "$program" "${options[@]}" -jobs="$workers" -workers="$workers" "$corpus" \
      >launcher.log 2>&1) || status=$?
  else
    (cd "$run" && "$program" "${options[@]}" "$corpus" >fuzz-0.log 2>&1) || status=$?
  fi
  local elapsed=$(( SECONDS - start )) runs findings
  runs=$(cat "$run"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  findings=$(find "$run" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  [ "$elapsed" -gt 0 ] || elapsed=1
  printf '%s runs=%s runs/s=%s findings=%s workers=%s seconds=%s status=%s\n' "$target" "$runs" \
    $(( runs / elapsed )) "$findings" "$workers" "$elapsed" "$status" >"$run/results.txt"
  if [ "$into_repo" = 1 ] && [ "$findings" = 0 ]; then
    mkdir -p "$seeds"
    "$program" -merge=1 -rss_limit_mb=2048 "$seeds" "$corpus" >"$run/merge.log" 2>&1
  fi
  [ "$findings" = 0 ] && [ "$status" = 0 ]
}

failed=0
if [ "$together" = 1 ]; then
  pids=()
  for target in "${targets[@]}"; do campaign "$target" & pids+=("$!"); done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for target in "${targets[@]}"; do campaign "$target" || failed=1; done
fi

printf '\n%-26s %14s %12s %9s\n' target runs runs/s findings
for target in "${targets[@]}"; do
  read -r _ runs rate findings _ <"$build/fuzz-runs/$target/results.txt" || continue
  printf '%-26s %14s %12s %9s\n' "$target" "${runs#runs=}" "${rate#runs/s=}" "${findings#findings=}"
  if [ "${findings#findings=}" != 0 ]; then
    ls "$build/fuzz-runs/$target"/{crash,leak,timeout,oom}-* 2>/dev/null | sed 's/^/  finding: /' || true
    tail -30 "$build/fuzz-runs/$target"/fuzz-*.log | grep -A25 -m1 'ERROR\|==ERROR\|deadly' || true
  fi
done
exit "$failed"
