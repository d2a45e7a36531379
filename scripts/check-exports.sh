#!/usr/bin/env bash
# Checks the shared library's export list against the list kept in exports/ (a change to what
# the library exports is a deliberate act: run with --update and commit the new list).
# Also refuses any exported platform-layer internal or C++ standard-library type in a signature.
#   scripts/check-exports.sh [--update] LIBRARY   (nativesvc.dll or libnativesvc.so)
set -euo pipefail
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
lib=$1
case "$lib" in
  *.dll) kept=exports/nativesvc-windows-x86_64.txt
         names=$(x86_64-w64-mingw32-objdump -p "$lib" |
                 awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^$/ {t=0}') ;;
  *)     kept=exports/nativesvc-linux-x86_64.txt
         names=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//') ;;
esac
# The run-time type records of template instances (typeinfo of CTypedPtrArray<...>) are left
# out: the Windows linker exports one when the copy it keeps comes from an object that marked it
# exported, which varies between an incremental and a fresh build of the same sources.
template_rtti='^_ZT[ISV][0-9]+[A-Za-z_]+I[0-9]'
names=$(printf '%s\n' "$names" | sed '/^$/d' | grep -Ev "$template_rtti" | LC_ALL=C sort -u)
cd "$(dirname "$0")/.."
if [ "$update" -eq 1 ]; then
  printf '%s\n' "$names" >"$kept"
  echo "exports: $(wc -l <"$kept") names written to $kept"
  exit 0
fi
private=$(printf '%s\n' "$names" | grep -E 'N4nsvc8platform|nsvc4test|NSt7__cxx11|St6vector|St8functionI' || true)
if [ -n "$private" ]; then
  echo "exports: private or C++-library-typed symbols exported:" >&2
  printf '%s\n' "$private" | c++filt >&2
  exit 1
fi
if ! diff <(LC_ALL=C sort -u "$kept") <(printf '%s\n' "$names") >/tmp/nsvc-exports.diff; then
  echo "exports: $lib differs from $kept ('<' kept only, '>' exported only):" >&2
  c++filt </tmp/nsvc-exports.diff >&2
  echo "run scripts/check-exports.sh --update $lib if the change is meant" >&2
  exit 1
fi
echo "exports: $(printf '%s\n' "$names" | wc -l) names, as kept in $kept"
