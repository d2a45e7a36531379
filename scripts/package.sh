#!/usr/bin/env bash
# Makes the release archives with CPack: build/windows-release/packages/nativesvc-VERSION-win64.zip
# (nativesvc.dll, its import library, the headers, nsvc.exe, the CMake package and pkg-config
# files, the pages) and build/linux-release/packages/nativesvc-VERSION-linux-x86_64.tar.gz (the
# same for Linux). Each archive is unpacked again and its contents checked, so a missing piece
# fails here; a C program is built from the unpacked tree's pkg-config file and run
# (scripts/check-package-tree.sh).
#   scripts/package.sh [windows-release] [linux-release]     (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(windows-release linux-release)

expect() { # archive-root file...
  local root=$1; shift
  for f in "$@"; do
    [ -e "$root/$f" ] || { echo "package: $f missing from the archive" >&2; exit 1; }
  done
}

for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"${NSVC_JOBS:-$(nproc)}" --target nativesvc nsvc >/dev/null
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack -C Release >/dev/null)
  check=build/$preset/packages/check
  mkdir -p "$check"
  if [ "$preset" = windows-release ]; then
    archive=$(ls build/$preset/packages/nativesvc-*-win64.zip)
    (cd "$check" && cmake -E tar xf "$OLDPWD/$archive")
    root=$(ls -d "$check"/nativesvc-*)
    expect "$root" bin/nativesvc.dll bin/nsvc.exe lib/libnativesvc.dll.a \
      include/nativesvc/api.h include/nativesvc/version.h \
      lib/cmake/nativesvc/nativesvcConfig.cmake lib/pkgconfig/nativesvc.pc
  else
    archive=$(ls build/$preset/packages/nativesvc-*-linux-*.tar.gz)
    tar -xzf "$archive" -C "$check"
    root=$(ls -d "$check"/nativesvc-*)
    expect "$root" lib/libnativesvc.so bin/nsvc include/nativesvc/api.h \
      include/nativesvc/version.h lib/cmake/nativesvc/nativesvcConfig.cmake \
      lib/pkgconfig/nativesvc.pc
  fi
  expect "$root" share/doc/nativesvc/README.md share/doc/nativesvc/LICENSE \
    share/doc/nativesvc/CHANGELOG.md share/doc/nativesvc/docs/package.md
  if [ "$preset" = windows-release ]; then
    NSVC_WINEPREFIX=$PWD/build/$preset/wineprefix bash scripts/check-package-tree.sh "$root" windows
  else
    bash scripts/check-package-tree.sh "$root" linux
  fi
  rm -rf "$check"
  echo "package: $archive"
done
