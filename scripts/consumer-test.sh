#!/usr/bin/env bash
# Builds and runs the consumer project (tests/consumer) the two ways a user would take the
# library: against the package installed from build/PRESET (find_package), and with the
# library's source tree added as a sub-project (add_subdirectory). Windows builds run under Wine.
#   scripts/consumer-test.sh PRESET        (linux-debug, linux-asan or windows-release)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
root=$PWD
build=$root/build/$preset
jobs=$(nproc)
args=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
prefix=""
if [ "$preset" = windows-release ]; then
  # A MinGW user links the C++ runtime statically, so the program needs only system DLLs.
  args+=(-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64.cmake -DCMAKE_EXE_LINKER_FLAGS=-static
         -DCMAKE_SHARED_LINKER_FLAGS=-static)
  prefix="Z:"
fi
if [ "$preset" = linux-asan ]; then
  args+=("-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
fi

run() { # the consumer program, with its state inside the build folder
  local exe=$1 state=$2
  rm -rf "$state"; mkdir -p "$state"
  local env=(CONSUMER_STATE="$prefix$state" NATIVESVC_LOG_ROOT="$prefix$state/logroot"
             NATIVESVC_STORE_FILE="$prefix$state/store/RDB.dat"
             NATIVESVC_REGISTRY_FILE="$state/registry.ini" NATIVESVC_MESSAGE_BOX=stderr)
  if [ "$preset" = windows-release ]; then
    env "${env[@]}" NSVC_WINEPREFIX="$build/wineprefix" cmake/wine-run.sh "$exe.exe"
  else
    env "${env[@]}" "$exe"
  fi
}

echo "== $preset: install, then a find_package consumer"
rm -rf "$build/install" "$build/consumer-package"
cmake --install "$build" --prefix "$build/install" >/dev/null
cmake -S tests/consumer -B "$build/consumer-package" "${args[@]}" \
  -DCMAKE_PREFIX_PATH="$build/install" >/dev/null
cmake --build "$build/consumer-package" -j"$jobs" >/dev/null
run "$build/consumer-package/consumer" "$build/consumer-package/state"

echo "== $preset: an add_subdirectory consumer"
rm -rf "$build/consumer-subdir"
cmake -S tests/consumer -B "$build/consumer-subdir" "${args[@]}" \
  -DNSVC_CONSUMER_SUBDIR="$root" >/dev/null
cmake --build "$build/consumer-subdir" -j"$jobs" >/dev/null
run "$build/consumer-subdir/consumer" "$build/consumer-subdir/state"
