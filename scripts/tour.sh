#!/usr/bin/env bash
# The main job: set up, build the library and nsvc on Linux, and walk every service with
# `nsvc tour` (its logs, settings and store land in build/tour-state). Extra arguments run
# another nsvc subcommand instead, for example: scripts/tour.sh date 20240305 140709 --all
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-debug >/dev/null
cmake --build build/linux-debug --target nsvc -j"$(nproc)" >/dev/null
state=$PWD/build/tour-state
mkdir -p "$state"
export NATIVESVC_LOG_ROOT=${NATIVESVC_LOG_ROOT:-$state/logroot}
export NATIVESVC_STORE_FILE=${NATIVESVC_STORE_FILE:-$state/store/RDB.dat}
export NATIVESVC_REGISTRY_FILE=${NATIVESVC_REGISTRY_FILE:-$state/registry.ini}
if [ $# -eq 0 ]; then set -- tour; fi
exec build/linux-debug/bin/nsvc "$@"
