#!/usr/bin/env bash
# Checks an installed or unpacked package tree as its user meets it: a C program built from
# `pkg-config --cflags --libs nativesvc` alone (the .pc file found in the tree, which must point
# at the tree wherever it lies) runs against the tree's library; the pages are there, and every
# relative link of README.md, CHANGELOG.md and docs/ leads to a file of the tree.
#   scripts/check-package-tree.sh ROOT linux|windows
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(cd "$1" && pwd)
target=$2
src=$PWD

pcdir=$(dirname "$(find "$root" -path '*/pkgconfig/nativesvc.pc' | head -n 1)")
[ -f "$pcdir/nativesvc.pc" ] || { echo "package tree: no nativesvc.pc under $root" >&2; exit 1; }
pc() { PKG_CONFIG_LIBDIR=$pcdir PKG_CONFIG_PATH= pkg-config "$@" nativesvc; }
includedir=$(cd "$(pc --variable=includedir)" && pwd)
case "$includedir" in
  "$root"/*) ;;
  *) echo "package tree: nativesvc.pc points at $includedir, outside $root" >&2; exit 1 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/nsvc-pc.XXXXXX")
trap 'rm -rf "$work"' EXIT
read -ra flags <<<"$(pc --cflags --libs)"
if [ "$target" = windows ]; then
  x86_64-w64-mingw32-gcc-posix -std=c11 "$src/tests/consumer/pkgconfig_consumer.c" "${flags[@]}" \
    -o "$work/pkgconfig_consumer.exe"
  cp "$root/bin/nativesvc.dll" "$work/"
  NSVC_WINEPREFIX=${NSVC_WINEPREFIX:-$work/wineprefix} "$src/cmake/wine-run.sh" "$work/pkgconfig_consumer.exe"
else
  cc -std=c11 ${NSVC_PC_CFLAGS:-} "$src/tests/consumer/pkgconfig_consumer.c" "${flags[@]}" \
    -o "$work/pkgconfig_consumer"
  LD_LIBRARY_PATH="$(pc --variable=libdir)" "$work/pkgconfig_consumer"
fi

docdir=$root/share/doc/nativesvc
for page in README.md LICENSE CHANGELOG.md docs/c.md; do
  [ -f "$docdir/$page" ] || { echo "package tree: $page missing from share/doc/nativesvc" >&2; exit 1; }
done
python3 - "$docdir" <<'PY'
import pathlib, re, sys
docdir = pathlib.Path(sys.argv[1])
broken = []
for page in [docdir / "README.md", docdir / "CHANGELOG.md", *sorted((docdir / "docs").glob("*.md"))]:
    text = re.sub(r"```.*?```", "", page.read_text(encoding="utf-8"), flags=re.S)
    text = re.sub(r"`[^`\n]*`", "", text)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        if not (page.parent / target.split("#")[0]).exists():
            broken.append(f"{page.relative_to(docdir)}: {target}")
if broken:
    sys.exit("package tree: broken links\n  " + "\n  ".join(broken))
print(f"package tree: pages and their links in {docdir}")
PY
