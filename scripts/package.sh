#!/usr/bin/env bash
# Makes the release archives with CPack: build/windows-release/packages/nativesvc-VERSION-win64.zip
# (nativesvc.dll stripped and its nativesvc.dll.debug, MinGW's and MSVC's import libraries and
# nativesvc.def, the headers, nsvc.exe, the CMake package and pkg-config files, the pages) and build/linux-release/packages/nativesvc-VERSION-linux-x86_64.tar.gz (the
# same for Linux). Both carry the release jar set in share/java (the jar with both JNI libraries,
# its sources and javadoc jars and its pom), built in linux-release with windows-release's JNI
# DLL. Each archive is unpacked again and its contents checked, so a missing piece fails here; a
# C program is built from the unpacked tree's pkg-config file and run
# (scripts/check-package-tree.sh); for Windows also one for the MSVC target against nativesvc.lib
# (scripts/check-msvc-consumer.sh), and the shipped DLL's debug link and version resource.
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

# The shipped DLL: no DWARF inside, a debug link naming the .debug file beside it with that
# file's CRC-32, the DWARF in that file, and the version resource of the headers' version.
check_windows_dll() { # bin-folder build-folder
  local bin=$1 build=$2 sections
  sections=$(x86_64-w64-mingw32-objdump -h "$bin/nativesvc.dll")
  if grep -q '\.debug_' <<<"$sections" || ! grep -q '\.gnu_debuglink' <<<"$sections"; then
    echo "package: nativesvc.dll keeps its DWARF or has no debug link" >&2; exit 1
  fi
  x86_64-w64-mingw32-objdump -h "$bin/nativesvc.dll.debug" | grep -q '\.debug_info' ||
    { echo "package: nativesvc.dll.debug holds no DWARF" >&2; exit 1; }
  x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$bin/link.tmp" "$bin/nativesvc.dll" \
    "$bin/copy.tmp"
  python3 -c '
import struct, sys, zlib
link = open(sys.argv[1], "rb").read()
name, crc = link.split(b"\0", 1)[0], struct.unpack("<I", link[-4:])[0]
want = zlib.crc32(open(sys.argv[2], "rb").read())
if name != b"nativesvc.dll.debug" or crc != want:
    sys.exit(f"package: debug link {name!r} crc {crc:08x}, the .debug file has {want:08x}")
' "$bin/link.tmp" "$bin/nativesvc.dll.debug"
  rm -f "$bin/link.tmp" "$bin/copy.tmp"
  NSVC_WINEPREFIX=$PWD/$build/wineprefix cmake/wine-run.sh "$build/bin/versioninfo_check.exe" \
    "Z:$(cd "$bin" && pwd)/nativesvc.dll"
}

# The release jar set first: both archives carry it, and it needs both release builds.
jar_dir=$PWD/build/linux-release/java
cmake --preset windows-release -DNSVC_JAVA_RELEASE_DIR="$jar_dir" >/dev/null
cmake --build build/windows-release -j"${NSVC_JOBS:-$(nproc)}" --target nativesvc_jni nativesvc >/dev/null
cmake --preset linux-release -DNSVC_JAVA_WINDOWS_DLL="$PWD/build/windows-release/bin/nativesvc_jni.dll" >/dev/null
cmake --build build/linux-release -j"${NSVC_JOBS:-$(nproc)}" --target nativesvc_java_dist >/dev/null
bash scripts/check-jar.sh "$jar_dir"
jar_set=$(cd "$jar_dir" && ls nativesvc-*)

for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  targets=(nativesvc nsvc)
  [ "$preset" != windows-release ] || targets+=(versioninfo_check nativesvc_msvc_import_library)
  cmake --build "build/$preset" -j"${NSVC_JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack -C Release >/dev/null)
  check=build/$preset/packages/check
  mkdir -p "$check"
  if [ "$preset" = windows-release ]; then
    archive=$(ls build/$preset/packages/nativesvc-*-win64.zip)
    (cd "$check" && cmake -E tar xf "$OLDPWD/$archive")
    root=$(ls -d "$check"/nativesvc-*)
    expect "$root" bin/nativesvc.dll bin/nativesvc.dll.debug bin/nsvc.exe lib/libnativesvc.dll.a \
      lib/nativesvc.lib lib/nativesvc.def include/nativesvc/api.h include/nativesvc/version.h \
      lib/cmake/nativesvc/nativesvcConfig.cmake lib/pkgconfig/nativesvc.pc
    check_windows_dll "$root/bin" "build/$preset"
    NSVC_WINEPREFIX=$PWD/build/$preset/wineprefix cmake/wine-run.sh "$root/bin/nsvc.exe" --version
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
    NSVC_WINEPREFIX=$PWD/build/$preset/wineprefix bash scripts/check-msvc-consumer.sh "$root"
  else
    bash scripts/check-package-tree.sh "$root" linux
  fi
  rm -rf "$check"
  echo "package: $archive"
done
