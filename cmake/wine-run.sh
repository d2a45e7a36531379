#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix of its own inside the build folder, so that
# test runs never touch the user's prefix and a new prefix never asks to install extra runtimes.
# The first run makes the prefix (wineboot) under a lock; runs started at once (ctest -j) wait
# for it instead of racing to create it.
set -euo pipefail
prog=$1; shift
dir=$(cd "$(dirname "$prog")" && pwd)
export WINEPREFIX=${NSVC_WINEPREFIX:-$dir/../wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64

ready=$WINEPREFIX/.nativesvc-ready
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -e "$ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
    touch "$ready"
  fi
  flock -u 9
  exec 9>&-
fi
exec wine "$prog" "$@"
