#!/usr/bin/env bash
# clang-tidy over src/ with the checks of .clang-tidy (bugprone-*, performance-*; a finding is
# an error): the portable and POSIX sources as the linux-clang build compiles them, the Windows
# sources as the windows-clang build does. Configures those builds when their compile commands
# are missing. Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NSVC_TIDY_JOBS:-$(nproc)}

for preset in linux-clang windows-clang; do
  [ -f "build/$preset/compile_commands.json" ] || cmake --preset "$preset" >/dev/null
done

src=$PWD/src
run-clang-tidy -quiet -j "$jobs" -p build/linux-clang "^$src/(?!platform/win32/)" >/tmp/nsvc-tidy-$$.log 2>&1 &&
  run-clang-tidy -quiet -j "$jobs" -p build/windows-clang "^$src/platform/win32/" \
    >>/tmp/nsvc-tidy-$$.log 2>&1 && status=0 || status=1
sed 's/\x1b\[[0-9;]*m//g' /tmp/nsvc-tidy-$$.log | grep -E "(warning|error): " | sort -u >&2 || true
rm -f /tmp/nsvc-tidy-$$.log
if [ "$status" -ne 0 ]; then
  echo "check-tidy: findings above (see .clang-tidy for the checks and why some are off)" >&2
  exit 1
fi
echo "check-tidy: no findings in src/"
