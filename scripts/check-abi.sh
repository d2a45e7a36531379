#!/usr/bin/env bash
# Checks the binary interface of libnativesvc.so against the dumps kept in abi/: the C interface
# (the nsvc_* calls and the types of nativesvc.h) and the C++ interface (the other exported
# symbols and the types of the public headers), each compared with abidiff.
#   scripts/check-abi.sh [--update] [LIBRARY]   (default build/linux-debug/bin/libnativesvc.so)
# An incompatible change fails unless NATIVESVC_VERSION_MAJOR has moved past the dumps' major;
# --update rewrites both dumps and the version they were taken at (commit the result).
set -euo pipefail
cd "$(dirname "$0")/.."
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
lib=${1:-build/linux-debug/bin/libnativesvc.so}
[ -f "$lib" ] || { echo "abi: no library at $lib (build linux-debug first)" >&2; exit 1; }

version=$(sed -n 's/^#define NATIVESVC_VERSION_STRING "\(.*\)"$/\1/p' include/nativesvc/version.h)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Which symbols each dump keeps: the C calls (c), or everything else that is exported (cxx).
suppression() { # FILE KEY
  printf '[suppress_function]\n  %s = ^nsvc_\n  drop = yes\n' "$2" >"$1"
  printf '[suppress_variable]\n  %s = ^nsvc_\n  drop = yes\n' "$2" >>"$1"
}
suppression "$work/c.suppr" symbol_name_not_regexp
suppression "$work/cxx.suppr" symbol_name_regexp

# Dumps without paths or source lines, so that a rebuild elsewhere or a moved line changes
# nothing; types are those of the public headers only.
dump() { # NAME HEADERS-OPTION... -> $work/NAME.abi
  local name=$1
  shift
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types --type-id-style hash \
    --no-architecture --suppressions "$work/$name.suppr" "$@" --out-file "$work/$name.abi" "$lib"
  # Each translation unit still names its source file: relative to the tree, as in git.
  sed -i "s|path='$PWD/|path='|" "$work/$name.abi"
}
dump c --header-file "$PWD/include/nativesvc/nativesvc.h"
dump cxx --headers-dir "$PWD/include"

if [ "$update" -eq 1 ]; then
  mkdir -p abi
  cp "$work/c.abi" abi/nativesvc-c.abi
  cp "$work/cxx.abi" abi/nativesvc-cxx.abi
  echo "$version" >abi/version.txt
  echo "abi: dumps of $lib written to abi/ at version $version"
  exit 0
fi

kept_version=$(cat abi/version.txt)
kept_major=${kept_version%%.*}
major=${version%%.*}
failed=0
for name in c cxx; do
  rc=0
  abidiff --no-show-locs "abi/nativesvc-$name.abi" "$work/$name.abi" \
    >"$work/$name.diff" 2>&1 || rc=$?
  # abidiff's exit bits: 1 error, 2 usage, 4 a change, 8 a removed symbol. A changed type under
  # a kept symbol (a class's size or members, a parameter) sets only 4, so its summary lines
  # decide: anything removed or changed breaks callers, additions alone do not.
  if [ $((rc & 3)) -ne 0 ]; then
    cat "$work/$name.diff" >&2
    echo "abi: abidiff could not compare the $name interface" >&2
    exit 1
  fi
  if [ $((rc & 8)) -ne 0 ] || grep -Eq '(^|[^0-9])[1-9][0-9]* (Removed|Changed)' "$work/$name.diff"; then
    cat "$work/$name.diff" >&2
    if [ "$major" -gt "$kept_major" ]; then
      echo "abi: $name interface: incompatible, allowed by the major version $major" \
        "(dumps at $kept_version); run scripts/check-abi.sh --update" >&2
    else
      echo "abi: $name interface: incompatible change at major version $major, as in the dumps" \
        "($kept_version): raise NATIVESVC_VERSION_MAJOR or undo the change" >&2
      failed=1
    fi
  elif [ $((rc & 4)) -ne 0 ]; then
    cat "$work/$name.diff"
    echo "abi: $name interface: compatible additions (run --update to keep them)"
  else
    echo "abi: $name interface as kept (abi/nativesvc-$name.abi, $kept_version)"
  fi
done
exit "$failed"
