#!/usr/bin/env bash
# Makes the release archives with CPack: build/windows-release/packages/nativesvc-VERSION-win64.zip
# (nativesvc.dll, its import library, the headers, nsvc.exe, the CMake package and pkg-config
# files, the pages) and build/linux-release/packages/nativesvc-VERSION-linux-x86_64.tar.gz (the
# same for Linux). Both carry the release jar set in share/java (the jar with both JNI libraries,
# its sources and javadoc jars and its pom), built in linux-release with windows-release's JNI
# DLL. Each archive is unpacked again and its contents checked, so a missing piece fails here; a
# C program is built from the unpacked tree's pkg-config file and run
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

# The release jar set first: both archives carry it, and it needs both release builds.
jar_dir=$PWD/build/linux-release/java
cmake --preset windows-release -DNSVC_JAVA_RELEASE_DIR="$jar_dir" >/dev/null
cmake --build build/windows-release -j"$(nproc)" --target nativesvc_jni >/dev/null
cmake --preset linux-release -DNSVC_JAVA_WINDOWS_DLL="$PWD/build/windows-release/bin/nativesvc_jni.dll" >/dev/null
cmake --build build/linux-release -j"$(nproc)" --target nativesvc_java_dist >/dev/null
bash scripts/check-jar.sh "$jar_dir"
jar_set=$(cd "$jar_dir" && ls nativesvc-*)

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
  for f in $jar_set; do
    cmp -s "$root/share/java/$f" "$jar_dir/$f" || { echo "package: share/java/$f missing or stale" >&2; exit 1; }
  done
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
