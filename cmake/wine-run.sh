#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix of its own inside the build folder, so that
# test runs never touch the user's prefix and a new prefix never asks to install extra runtimes.
set -euo pipefail
prog=$1; shift
dir=$(cd "$(dirname "$prog")" && pwd)
export WINEPREFIX=${NSVC_WINEPREFIX:-$dir/../wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
exec wine "$prog" "$@"
