#!/usr/bin/env bash
# Builds and runs the consumer project (tests/consumer) the ways a user would take the library:
# against the package installed from build/PRESET to a prefix other than the configured one
# (find_package, and a C program from pkg-config's flags alone), and with the library's source
# tree added as a sub-project (add_subdirectory). First, each public header is compiled alone
# from the source tree's include/. Windows builds run under Wine.
#   scripts/consumer-test.sh PRESET     (linux-debug, linux-asan, windows-release, or plain:
#                                        build/plain, made with CMake's default generator)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
root=$PWD
build=$root/build/$preset
jobs=${NSVC_JOBS:-$(nproc)}
args=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
[ "$preset" != plain ] || args=(-DCMAKE_BUILD_TYPE=Release)
prefix=""
target=linux
compilers=(g++ clang++)
orders=(0)
if [ "$preset" = windows-release ]; then
  # A MinGW user links the C++ runtime statically, so the program needs only system DLLs.
  args+=(-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64.cmake -DCMAKE_EXE_LINKER_FLAGS=-static
         -DCMAKE_SHARED_LINKER_FLAGS=-static)
  prefix="Z:"
  target=windows
  compilers=(x86_64-w64-mingw32-g++-posix)
  orders=(0 1) # our headers before <windows.h>, and after it
fi
if [ "$preset" = linux-asan ]; then
  args+=("-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
  export NSVC_PC_CFLAGS="-fsanitize=address,undefined"
fi

echo "== $preset: each public header alone, from the source tree (${compilers[*]})"
compile_alone() { # compiler header windows-first
  "$1" -std=c++17 -Wall -Wextra -Werror -Iinclude "-DNSVC_HEADER=<nativesvc/${2##*/}>" \
    -DNSVC_WINDOWS_FIRST="$3" -c tests/consumer/header_alone.cpp -o /dev/null
}
export -f compile_alone
for cxx in "${compilers[@]}"; do
  command -v "$cxx" >/dev/null || { echo "no $cxx" >&2; exit 1; }
  for header in include/nativesvc/*.h; do
    for windows_first in "${orders[@]}"; do echo "$cxx $header $windows_first"; done
  done
done | xargs -P "$jobs" -n 3 bash -c 'compile_alone "$@"' _
if [ "$target" = windows ]; then
  # The C interface asks nothing of the thread model: the win32 model's compilers take it too
  # (the C++ headers need the posix one, docs/package.md says why).
  x86_64-w64-mingw32-gcc-win32 -std=c11 -Wall -Wextra -Werror -Iinclude -x c -c \
    include/nativesvc/nativesvc.h -o /dev/null
  x86_64-w64-mingw32-g++-win32 -std=c++17 -Wall -Wextra -Werror -Iinclude \
    -DNSVC_HEADER="<nativesvc/nativesvc.h>" -DNSVC_WINDOWS_FIRST=0 -c tests/consumer/header_alone.cpp \
    -o /dev/null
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

echo "== $preset: install to a prefix of its own, then a find_package consumer"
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

echo "== $preset: a C program from pkg-config alone, on the install; its pages"
NSVC_WINEPREFIX="$build/wineprefix" bash scripts/check-package-tree.sh "$build/install" "$target"
