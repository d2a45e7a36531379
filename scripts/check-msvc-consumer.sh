#!/usr/bin/env bash
# Checks a Windows package tree as an MSVC user meets it: lib/nativesvc.lib names every call of
# lib/nativesvc.def and the DLL exports each; a C program compiled for the MSVC target and linked
# by lld-link against nativesvc.lib alone (tests/consumer/msvc_consumer.c) runs under Wine.
#   scripts/check-msvc-consumer.sh ROOT
# No Windows SDK or MSVC runtime is at hand here: the program uses no C runtime (/nodefaultlib),
# and its kernel32.lib is made by llvm-dlltool from a .def of the three calls it makes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(cd "$1" && pwd)
src=$PWD
for f in bin/nativesvc.dll lib/nativesvc.lib lib/nativesvc.def include/nativesvc/nativesvc.h; do
  [ -e "$root/$f" ] || { echo "msvc consumer: $f missing from $root" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nsvc-msvc.XXXXXX")
trap 'rm -rf "$work"' EXIT
awk '/^EXPORTS/ {t=1; next} t && NF {print $1}' "$root/lib/nativesvc.def" | sort >"$work/def"
[ -s "$work/def" ] || { echo "msvc consumer: nativesvc.def lists no calls" >&2; exit 1; }
llvm-nm "$root/lib/nativesvc.lib" 2>/dev/null | awk '$2 == "T" || $2 == "D" || $2 == "I" {print $3}' |
  sed -n 's/^__imp_//p' | sort -u >"$work/lib"
x86_64-w64-mingw32-objdump -p "$root/bin/nativesvc.dll" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^$/ {t=0}' |
  sort >"$work/dll"
missing=$(comm -23 "$work/def" "$work/lib"; comm -23 "$work/def" "$work/dll")
[ -z "$missing" ] || { echo "msvc consumer: not in nativesvc.lib or the DLL: $missing" >&2; exit 1; }

printf 'LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess\n    GetStdHandle\n    WriteFile\n' >"$work/kernel32.def"
llvm-dlltool -m i386:x86-64 -d "$work/kernel32.def" -l "$work/kernel32.lib"
# Only the compiler's own freestanding headers besides ours; no stack probes (no __chkstk).
clang --target=x86_64-pc-windows-msvc -std=c11 -Wall -Wextra -Werror -ffreestanding -nostdlibinc \
  -mno-stack-arg-probe -O1 -I"$root/include" -c "$src/tests/consumer/msvc_consumer.c" \
  -o "$work/msvc_consumer.obj"
lld-link /nologo /nodefaultlib /entry:msvc_consumer_start /subsystem:console \
  /out:"$work/msvc_consumer.exe" "$work/msvc_consumer.obj" "$root/lib/nativesvc.lib" \
  "$work/kernel32.lib"
cp "$root/bin/nativesvc.dll" "$work/"
NSVC_WINEPREFIX=${NSVC_WINEPREFIX:-$work/wineprefix} "$src/cmake/wine-run.sh" "$work/msvc_consumer.exe"
echo "msvc consumer: $(wc -l <"$work/def") calls in nativesvc.lib and the DLL; the program ran"
