#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix of its own inside the build folder, so that
# test runs never touch the user's prefix and a new prefix never asks to install extra runtimes.
# The first run makes the prefix (wineboot) under a lock; runs started at once (ctest -j) wait
# for it instead of racing to create it. The wine server is started apart from the program.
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

# Wine's system processes (services.exe, winedevice.exe, explorer.exe, ...) start with the first
# program of a wine server and live as long as it does. Started by a test program, they would
# hold its output open after it ended, and ctest waits for that output to close: the test would
# last as long as the server (minutes in a busy run). So a server and its system processes are
# started here with no program's output, under a lock, and the server stays a minute between
# programs.
exec 8>"$WINEPREFIX.server.lock"
flock 8
if wineserver -p60 </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 8
exec 8>&-
exec wine "$prog" "$@"
